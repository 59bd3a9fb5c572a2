# Polling helpers for the shell tests, sourced: `. tests/support/wait.sh`.
# The Python tests have the same in the session package (wait_for, gone).

# Polls the shell condition $2 every 10 ms for up to $1 seconds.
wait_until() {
    local now deadline
    now=${EPOCHREALTIME/[.,]/}
    deadline=$((now + $1 * 1000000))
    while ! eval "$2"; do
        now=${EPOCHREALTIME/[.,]/}
        [ "$now" -lt "$deadline" ] || return 1
        sleep 0.01
    done
}

# An exited child stays a zombie until waited for: kill -0 still finds it.
gone() {
    local state
    read -r _ _ state _ 2>/dev/null </proc/"$1"/stat || return 0
    [ "$state" = Z ]
}
