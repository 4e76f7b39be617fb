#!/usr/bin/env bash
# clang-tidy (the bug-finding checks of .clang-tidy) and cppcheck over the sources; any finding
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/analysis
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DNODALYX_TESTS=OFF >/dev/null
git ls-files 'src/*.cpp' 'tools/*.cpp' | grep -v -e '_windows\.cpp$' |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option
# cppcheck 2.10 takes a temporary std::string handed to FixedText::store(std::string_view) for
# a dangling one, though it lives to the end of the call's full expression.
cppcheck --quiet --error-exitcode=1 --enable=warning,performance,portability --std=c++20 \
    --inline-suppr --suppress=missingIncludeSystem \
    --suppress=danglingTemporaryLifetime:src/base/fixed_text.h -I src -I "$build/generated" src tools
echo "static analysis: clean"
