#!/usr/bin/env fish
# Runs the fish completion script in fish against a program and compares what
# `complete -C` offers with a table.
#
#   fish fish_test.fish LOAD PROGRAM TABLE
#
# LOAD is the script to source, or a data directory (an installed share/) from
# whose fish/vendor_completions.d fish must load it by itself. PROGRAM is run
# under the name kavrolin. TABLE is a file of typed lines (cases.txt), or
# "directives": then PROGRAM is the stand-in answer.sh and the table below
# checks how each directive bit is honoured.

set -l load (realpath -- $argv[1])
set -l program (realpath -- $argv[2])
set -l table $argv[3]
test $table = directives; or set table (realpath -- $table)

# fish finds its vendor directories through XDG_DATA_DIRS when it starts, so
# the test runs in a fresh fish that has it set (to LOAD, or to an empty
# directory), and no user configuration. Its standard error goes to a file:
# the commands that a completion runs write there, past any redirection of
# `complete -C`, as they would write onto the user's command line.
if not set -q KAV_FISH_INNER
    set -l tmp (mktemp -d)
    # Both fish, the completion and the stand-in run only these tools, and
    # find kavrolin only in $tmp/bin: never an installed one.
    sh (status dirname)/tools_path.sh $tmp/tools cat env fish ln mkdir rm sort touch
    or exit 1
    # The inner fish is the one on PATH: one that runs this script from
    # elsewhere cannot stand in for it.
    if not test -e $tmp/tools/fish
        echo "SKIP: fish is not on PATH"
        rm -rf $tmp
        exit 77
    end
    set -x PATH $tmp/tools
    mkdir -p $tmp/bin $tmp/work/beta $tmp/home/bin $tmp/config $tmp/data $tmp/share
    touch $tmp/work/alpha.txt $tmp/work/alps.log
    ln -s $program $tmp/bin/kavrolin
    if test $table = directives
        # For the filters by extension and by directory: a name that ends in
        # an extension without its dot, and a directory whose name reads as
        # a flag.
        mkdir $tmp/work/-dir
        touch $tmp/work/foo.txt $tmp/work/footxt
    else
        # The program typed as a path: ~/bin/kavrolin and ./kavrolin.
        ln -s $program $tmp/home/bin/kavrolin
        ln -s $program $tmp/work/kavrolin
    end
    set -l data_dirs $tmp/share
    test -d $load; and set data_dirs $load
    env KAV_FISH_INNER=$tmp PATH=$tmp/bin:$tmp/tools XDG_DATA_DIRS=$data_dirs \
        HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data \
        KAVROLIN_TEST_LOG=$tmp/log KAVROLIN_TEST_ANSWER=$tmp/answer \
        fish (status filename) $load $program $table 2>>$tmp/stderr
    set -l result $status
    if test -s $tmp/stderr
        echo "FAIL: standard error outside completions:"
        cat $tmp/stderr
        set result 1
    end
    rm -rf $tmp
    exit $result
end

set -e BASH_COMP_DEBUG_FILE
# As set for the test, whatever the system's configuration made of it.
set -gx PATH $KAV_FISH_INNER/bin $KAV_FISH_INNER/tools
cd $KAV_FISH_INNER/work

# fish also loads completions and functions from directories of its own
# outside XDG_DATA_DIRS, such as /usr/share/fish/vendor_completions.d, where
# an installed kavrolin.fish would win over LOAD. Only the directories under
# LOAD and the test's own (empty) ones stay, and fish's functions.
function __kav_test_dirs --inherit-variable load
    set -l tops $KAV_FISH_INNER/
    test -d $load; and set -a tops $load/
    for dir in $argv
        for top in $tops
            if test (string sub -l (string length -- $top) -- $dir) = $top
                echo $dir
                break
            end
        end
    end
end
set fish_complete_path (__kav_test_dirs $fish_complete_path)
set fish_function_path (__kav_test_dirs $fish_function_path) $__fish_data_dir/functions
if test -d $load
    set -l want $load/fish/vendor_completions.d
    if not contains -- $want $fish_complete_path
        echo "FAIL: fish does not search $want"
        exit 1
    end
else
    source $load
end

set -g passed 0
set -g failed 0

# Compares one result: check NAME WANT GOT.
function check
    if test "$argv[2]" = "$argv[3]"
        set passed (math $passed + 1)
    else
        set failed (math $failed + 1)
        printf 'FAIL: %s\n  want: [%s]\n  got:  [%s]\n' $argv
    end
end

# Prints the values that fish offers for LINE, in fish's order, one per line.
function offered
    complete -C "$argv[1]" 2>>$KAV_FISH_INNER/stderr | string replace -r -- '\t.*' ''
    if test -s $KAV_FISH_INNER/stderr
        echo "(standard error: "(cat $KAV_FISH_INNER/stderr)")"
        printf '' >$KAV_FISH_INNER/stderr
    end
end

function sorted
    printf '%s\n' $argv | sort | string join ' '
end

if test $table != directives
    for row in (string match -v -r -- '^#|^$' <$table)
        set -l typed (string split -m 1 '|' -- $row)
        set -l want (sorted (string split -n ' ' -- $typed[2]))
        set -l got (sorted (offered $typed[1]))
        check "'$typed[1]'" "$want" "$got"
    end
    # The descriptions show next to the values.
    set -l got (complete -C 'kavrolin --t')
    check "descriptions for 'kavrolin --t'" \
        (printf '%s\t%s' --toggle 'Help message for toggle') "$got"

    # The program removed while fish is open (or never installed, as when
    # the script is sourced from a checkout): nothing may be offered or shown,
    # and the command-not-found hook (a stand-in for one that a distribution
    # installs, which may take its time) may not run.
    function fish_command_not_found
        echo $argv[1] >>$KAV_FISH_INNER/not_found
        echo "$argv[1]: command not found, but can be installed" >&2
    end
    rm $KAV_FISH_INNER/bin/kavrolin
    printf '' >$KAV_FISH_INNER/not_found
    for typed in 'kavrolin -' 'kavrolin al' 'kavrolin --toggle='
        set -l got (offered $typed)
        check "'$typed' without the program" "" "$got"
    end
    set -l hook (cat $KAV_FISH_INNER/not_found)
    check "command-not-found hook runs" "" "$hook"
else
    # Each row: the answer, the typed line, the values fish offers in its
    # order, and the arguments sent.
    set -l rows \
        '--toggle=true\tTurn it on\n:4|kavrolin --toggle=tr|--toggle=true|[__complete][--toggle=tr]' \
        '--two\n:6|kavrolin --tw|--two --two.|[__complete][--tw]' \
        '--two=\n:6|kavrolin --tw|--two=|[__complete][--tw]' \
        '--two:\n:6|kavrolin --tw|--two:|[__complete][--tw]' \
        '--two/\n:6|kavrolin --tw|--two/|[__complete][--tw]' \
        '--two@\n:6|kavrolin --tw|--two@|[__complete][--tw]' \
        '--two\n:4|kavrolin --tw|--two|[__complete][--tw]' \
        'b\na\nc\n:36|kavrolin |b a c|[__complete][]' \
        'b\na\nc\n:4|kavrolin |a b c|[__complete][]' \
        'alpha.txt\n:1|kavrolin al||[__complete][al]' \
        'log\n:8|kavrolin |alps.log beta/ -dir/|[__complete][]' \
        'log\ntxt\n:8|kavrolin |alpha.txt alps.log beta/ foo.txt -dir/|[__complete][]' \
        'txt\n:8|kavrolin foo|foo.txt|[__complete][foo]' \
        'log\n:8|kavrolin -|-dir/|[__complete][-]' \
        ':8|kavrolin |alpha.txt alps.log beta/ foo.txt footxt -dir/|[__complete][]' \
        ':16|kavrolin |beta/ -dir/|[__complete][]' \
        ':16|kavrolin -d|-dir/|[__complete][-d]' \
        ':0|kavrolin al|alpha.txt alps.log|[__complete][al]' \
        ':0|kavrolin --toggle=al|--toggle=alpha.txt --toggle=alps.log|[__complete][--toggle=al]' \
        '\n:0|kavrolin al|alpha.txt alps.log|[__complete][al]' \
        '\n:8|kavrolin |alpha.txt alps.log beta/ foo.txt footxt -dir/|[__complete][]' \
        'log\n:8|kavrolin --out=|--out=alps.log --out=beta/ --out=-dir/|[__complete][--out=]' \
        ':16|kavrolin --dir=|--dir=beta/ --dir=-dir/|[__complete][--dir=]' \
        '_activeHelp_ a hint\n:4|kavrolin -||[__complete][-]' \
        'a line without a directive\n|kavrolin al||[__complete][al]' \
        '|kavrolin al||[__complete][al]' \
        'alpha.txt\n:|kavrolin al||[__complete][al]' \
        'alpha.txt\n:1x|kavrolin al||[__complete][al]' \
        'alpha.txt\n:-4|kavrolin al||[__complete][al]' \
        ':34|kavrolin al|alpha.txt alps.log|[__complete][al]'
    for row in $rows
        set -l field (string split '|' -- $row)
        printf '%s' $field[1] >$KAVROLIN_TEST_ANSWER
        printf '' >$KAVROLIN_TEST_LOG
        set -l got (offered $field[2] | string join ' ')
        check "'$field[2]' answered with '$field[1]'" "$field[3]" "$got"
        set got (cat $KAVROLIN_TEST_LOG)
        check "'$field[2]' sends" "$field[4]" "$got"
    end
    printf '%s' '--two\tThe second\n:4' >$KAVROLIN_TEST_ANSWER
    set -l got (complete -C 'kavrolin --t')
    check descriptions (printf '%s\t%s' --two 'The second') "$got"
end

# Had the completion come from elsewhere than LOAD (such as an installed
# kavrolin.fish), the results would say nothing of the script.
set -l want_source $load
test -d $load; and set want_source $load/fish/vendor_completions.d/kavrolin.fish
check "the completion function's file" $want_source \
    (functions --details __kavrolin_complete)

echo "$passed passed, $failed failed"
test $failed -eq 0
