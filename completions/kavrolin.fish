# fish completion for kavrolin
#
# Install it as kavrolin.fish in a directory of $fish_complete_path (such as
# share/fish/vendor_completions.d), where fish loads it by itself, or source it.
#
# The program answers every completion request itself: the script sends it the
# words typed so far as `kavrolin __complete WORD... CURRENT` and offers the
# candidate lines of the answer, "VALUE<tab>DESCRIPTION". The last line of the
# answer is ":N", a sum of directive bits:
#    1  an error: offer nothing
#    2  no blank after a sole candidate
#    4  no file-name completion, not even when there is no candidate
#    8  the candidates are file-name extensions to filter file names by
#   16  complete directory names only
#   32  keep the candidates in the given order
# The answer's standard error is meant for people debugging and never shown.
# No flag list is kept here.

# Prints the completions of the command line up to the cursor.
function __kavrolin_complete
    set -l words (commandline -opc)
    set -l current (commandline -ct)
    set -l program $words[1]
    if string match -q -- '~/*' $program
        set program $HOME/(string sub -s 3 -- $program)
    end
    # After an opening quote the program gets the text behind it.
    set -l word (string replace -r -- '^[\'"]' '' $current)

    # Without the program (run from a checkout, or removed while this fish
    # was open) there is nothing to offer. Running it anyway would have fish
    # report the unknown command with a backtrace onto the command line, and
    # run any command-not-found hook on every TAB.
    type -q -- $program; or return
    set -l answer ($program __complete $words[2..-1] $word 2>/dev/null)
    # The last line is the directive. An answer without one (an older
    # program, or one that failed) counts as an error.
    set -q answer[1]; or return
    set -l directive (string match -r -- '^:([0-9]+)$' $answer[-1])[2]
    set -q directive[1]; or return
    set -e answer[-1]
    if test (math "$directive % 2") -eq 1
        return
    end
    set -l candidates (string match -v -r -- '^$|^_activeHelp_ ' $answer)

    if test (math "floor($directive / 16) % 2") -eq 1
        __kavrolin_files $current | string match -r -- '^[^\t]*/(?:\t.*)?$'
    else if test (math "floor($directive / 8) % 2") -eq 1
        if set -q candidates[1]
            # Directories stay, so that the user can go into them.
            set -l suffixes (string escape --style=regex -- .$candidates)
            __kavrolin_files $current |
                string match -r -- '^[^\t]*(?:/|'(string join '|' -- $suffixes)')(?:\t.*)?$'
        else
            __kavrolin_files $current
        end
    else if set -q candidates[1]
        # The completion is registered to keep the order given (-k); without
        # bit 32 the candidates are sorted here.
        if test (math "floor($directive / 32) % 2") -eq 0
            set candidates (printf '%s\n' $candidates | sort)
        end
        printf '%s\n' $candidates
        # fish puts a blank after a sole candidate unless it ends in one of
        # "/=@:", and has no switch to turn that off: a second candidate, the
        # value and a dot, makes the value a common prefix to insert alone.
        if test (math "floor($directive / 2) % 2") -eq 1; and not set -q candidates[2]
            set -l value (string split -m 1 \t -- $candidates[1])
            if not string match -q -r -- '[/=@:]$' $value[1]
                printf '%s.\n' $value[1]
            end
        end
    else if test (math "floor($directive / 4) % 2") -eq 0
        __kavrolin_files $current
    end
end

# Prints fish's own file-name completions of TOKEN (as typed).
function __kavrolin_files --argument-names token
    # fish completes file names for a command it knows nothing of.
    complete -C "__kavrolin_no_such_command $token"
end

complete -c kavrolin -e
complete -c kavrolin -f -k -a '(__kavrolin_complete)'
