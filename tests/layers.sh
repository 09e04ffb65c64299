#!/bin/sh
# Each folder of src/ is a library that may include only from the folders
# below it, and names every header of the program by its folder. An include
# that reaches upward, or sideways past the table, is named with its line.
set -eu
src=${1:?usage: layers.sh SRC_DIR}

# The folders each folder may include from, besides its own.
below() {
    case $1 in
        base) echo "" ;;
        model) echo "base" ;;
        files) echo "base model" ;;
        script) echo "base model files" ;;
        recording) echo "base model files script" ;;
        report) echo "base model" ;;
        cli) echo "base model files script recording report" ;;
        batch) echo "base model files script recording report" ;;
        challenge) echo "base model files report" ;;
        commands) echo "base model files script recording report cli batch challenge" ;;
        host) echo "base model files script recording report batch" ;;
        python) echo "base model files script recording report cli batch challenge commands host" ;;
        input | view) echo "base model" ;;
        window) echo "base model files script recording report batch challenge input view" ;;
        .) echo "base window commands cli" ;;  # main.cpp
        *) return 1 ;;
    esac
}

status=0
for file in $(cd "$src" && find . -name '*.h' -o -name '*.cpp' | sort); do
    file=${file#./}
    folder=$(dirname "$file")
    if ! allowed=$(below "$folder"); then
        echo "$src/$file: the folder $folder is in no layer of tests/layers.sh"
        status=1
        continue
    fi
    # "folder/name.h" for a header of the program; <...> for the others.
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src/$file" |
        sed 's/^\([0-9]*\):.*"\(.*\)".*/\1 \2/' | {
        bad=0
        while read -r line header; do
            case $header in
                */*) from=${header%%/*} ;;
                *) from="" ;;
            esac
            if [ -z "$from" ] || [ ! -e "$src/$header" ]; then
                echo "$src/$file:$line: \"$header\" is not named by its folder under src/"
                bad=1
            elif [ "$from" != "$folder" ] && ! echo " $allowed " | grep -q " $from "; then
                echo "$src/$file:$line: $folder includes $header from $from, which is not below it"
                bad=1
            fi
        done
        exit $bad
    } || status=1
done
exit $status
