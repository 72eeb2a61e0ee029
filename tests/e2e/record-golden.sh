#!/bin/sh
# Re-records the reviewed frames with a build's own test, from the table the
# check uses (kGolden in tests/e2e/program_test.cpp): look at every one before
# committing.
# Usage: tests/e2e/record-golden.sh [BUILD-DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
PERCEPT_RECORD_GOLDEN=1 "$build/program_test" --gtest_filter=Program.FramesMatchTheReviewedPictures
echo "Recorded into $here/../data/golden; review the pictures before committing."
