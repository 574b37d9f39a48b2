#!/usr/bin/env bash
# pinwork-cli monitor --publish (and pinwork --publish) against a real broker: a private
# mosquitto on a free port of 127.0.0.1, with its own configuration in a scratch directory,
# and mosquitto_sub receiving what the runs publish.
#
#   run_mqtt_tests.sh --cli PINWORK-CLI [--panel-test PANEL-TEST] [--pinwork PINWORK] CASE
#
# CASE is one of the functions case_* below. Exit 0 passed, 1 failed (with the reason),
# 77 skipped (mosquitto, its clients or openssl cannot be had; the reason is printed).
set -uo pipefail

cli="" panel_test="" pinwork=""
while [ $# -gt 1 ]; do
    case $1 in
        --cli) cli=$2; shift 2 ;;
        --panel-test) panel_test=$2; shift 2 ;;
        --pinwork) pinwork=$2; shift 2 ;;
        *) break ;;
    esac
done
case_name=${1:?usage: $0 --cli PINWORK-CLI [--panel-test EXE] CASE}

for tool in mosquitto mosquitto_sub mosquitto_passwd openssl; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
        echo "SKIPPED: $tool is not installed (Debian: mosquitto, mosquitto-clients, openssl;" \
             "scripts/setup.sh --test installs them)"
        exit 77
    fi
done
PATH=$PATH:/usr/sbin

work=$(mktemp -d "${TMPDIR:-/tmp}/pinwork-mqtt.XXXXXX")
broker_pid="" port="" sub_pid=""
cleanup() {
    [ -n "$sub_pid" ] && kill "$sub_pid" 2>/dev/null
    [ -n "$broker_pid" ] && kill "$broker_pid" 2>/dev/null && wait "$broker_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED ($case_name): $*"
    for f in "$work"/*.err "$work"/broker.log; do
        [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }
    done
    exit 1
}

# Waits up to $2 seconds for the command $1 (a string) to succeed.
wait_for() {
    local i
    for ((i = 0; i < $2 * 20; i++)); do
        eval "$1" && return 0
        sleep 0.05
    done
    return 1
}

# The broker's configuration, written to $work/broker.conf with the port put in. Extra lines
# from the case are in $broker_extra.
broker_extra=""
write_config() {
    {
        echo "listener $port 127.0.0.1"
        # Started as root, mosquitto would become the user "mosquitto", who cannot reach the
        # scratch directory: it stays whoever runs the test.
        echo "user $(id -un)"
        echo "allow_anonymous true"
        echo "log_dest file $work/broker.log"
        echo "log_type all"
        echo "max_queued_messages 0"
        echo "persistence true"
        echo "persistence_location $work/"
        printf '%s\n' "$broker_extra"
    } > "$work/broker.conf"
}

# Starts the broker on a free port (a new one, or $port again after a stop).
start_broker() {
    local tries again=${1:-}
    for ((tries = 0; tries < 20; tries++)); do
        [ -z "$again" ] && port=$((20000 + RANDOM % 40000))
        write_config
        : > "$work/broker.log"
        mosquitto -c "$work/broker.conf" 2> "$work/broker.stderr" &
        broker_pid=$!
        if wait_for "grep -q 'mosquitto version .* running' '$work/broker.log'" 5; then
            return 0
        fi
        kill "$broker_pid" 2>/dev/null; wait "$broker_pid" 2>/dev/null
        broker_pid=""
        grep -q "in use" "$work/broker.log" "$work/broker.stderr" 2>/dev/null || break
        [ -n "$again" ] && sleep 0.2
    done
    fail "mosquitto did not start: $(cat "$work/broker.stderr" "$work/broker.log" 2>/dev/null | tail -n 5)"
}

stop_broker() {
    kill "$broker_pid" && wait "$broker_pid" 2>/dev/null
    broker_pid=""
}

sub_login=()  # the subscriber's own login or CA, where the broker wants one
# Subscribes in the background as client $1 (a session the broker keeps) to the topics after
# it, printing "TOPIC PAYLOAD" lines into $work/$1.sub; returns once the broker has the
# subscription.
subscribe() {
    local id=$1
    shift
    local topics=()
    for t in "$@"; do topics+=(-t "$t"); done
    mosquitto_sub -h 127.0.0.1 -p "$port" -i "$id" -c -q 1 -v "${sub_login[@]}" "${topics[@]}" \
        >> "$work/$id.sub" 2>> "$work/$id.sub.err" &
    sub_pid=$!
    wait_for "grep -q 'Received SUBSCRIBE from $id' '$work/broker.log'" 5 ||
        fail "the subscriber $id did not subscribe"
}

# Ends the subscriber for a while: the broker keeps its session and queues what comes.
pause_subscriber() {
    kill "$sub_pid" 2>/dev/null; wait "$sub_pid" 2>/dev/null
    sub_pid=""
}

# Waits until $2 lines of topic $1 have come (or $3 seconds).
await_lines() {
    wait_for "[ \$(grep -c '^$1 ' '$work/sub.sub') -ge $2 ]" "${3:-10}"
}

# Ends the subscriber once $2 lines of topic $1 have come (or after $3 seconds).
finish_subscriber() {
    await_lines "$@"
    kill "$sub_pid" 2>/dev/null; wait "$sub_pid" 2>/dev/null
    sub_pid=""
}

# The payloads received on exactly topic $1.
received() {
    awk -v t="$1" 'index($0, t " ") == 1 { print substr($0, length(t) + 2) }' "$work/sub.sub"
}

url() {
    echo "mqtt://127.0.0.1:$port/$1"
}

monitor() {  # name, then monitor's arguments
    local name=$1
    shift
    "$cli" --bench monitor "$@" > "$work/$name.out" 2> "$work/$name.err"
}

# Every row printed (--format json) arrived on the topic, in order, equal. With "resent",
# across a lost connection, a row that comes twice (QoS 1 sends again what was not
# acknowledged) is counted once: the rows of those runs are 20 ms apart, so no two are alike.
same_rows() {  # topic, run name [resent]
    if [ "${3:-}" = resent ]; then
        received "$1" | awk '!seen[$0]++'
    else
        received "$1"
    fi > "$work/$2.got"
    diff -q "$work/$2.out" "$work/$2.got" >/dev/null ||
        fail "rows of $1 differ from the run's --format json output: $(diff "$work/$2.out" "$work/$2.got" | head -n 6)"
}

status_lines() {
    received "$1/status"
}

# --- cases ---

case_counted_run() {
    start_broker
    subscribe sub lab/b1 lab/b1/status
    monitor run --count 300 --interval 1 --format json --publish "$(url lab/b1)" ||
        fail "the run ended with status $?"
    finish_subscriber lab/b1/status 2
    [ "$(wc -l < "$work/run.out")" -eq 300 ] || fail "the run printed $(wc -l < "$work/run.out") rows, not 300"
    same_rows lab/b1 run
    [ "$(received lab/b1 | wc -l)" -eq 300 ] || fail "$(received lab/b1 | wc -l) rows arrived, not 300"
    [ "$(status_lines lab/b1 | tr '\n' ' ')" = '{"state":"online"} {"state":"offline"} ' ] ||
        fail "status: $(status_lines lab/b1 | tr '\n' ' ')"
    # The status stays on the broker for whoever subscribes later.
    [ "$(mosquitto_sub -h 127.0.0.1 -p "$port" -t lab/b1/status -C 1 -W 3)" = '{"state":"offline"}' ] ||
        fail "no retained offline status"
}

# Text on stdout, JSON to the broker: the same rows, the time of each the same.
case_text_and_only() {
    start_broker
    subscribe sub lab/t lab/o
    monitor text --count 40 --interval 1 --publish "$(url lab/t)" || fail "text run: status $?"
    monitor only --count 40 --interval 1 --format json --publish "$(url lab/o)" --publish-only ||
        fail "--publish-only run: status $?"
    finish_subscriber lab/o 40
    [ -s "$work/only.out" ] && fail "--publish-only printed rows: $(head -n 2 "$work/only.out")"
    [ "$(received lab/o | wc -l)" -eq 40 ] || fail "--publish-only: $(received lab/o | wc -l) rows arrived"
    awk 'NR > 1 { print $1 }' "$work/text.out" > "$work/text.times"
    received lab/t | sed -n 's/^{"time_s":\([0-9.]*\),"adc_volts".*"control":[0-9]*}$/\1/p' > "$work/text.got"
    diff -q "$work/text.times" "$work/text.got" >/dev/null ||
        fail "text rows and published JSON differ in time: $(diff "$work/text.times" "$work/text.got" | head -n 4)"
    [ "$(wc -l < "$work/text.got")" -eq 40 ] || fail "text run: $(wc -l < "$work/text.got") JSON rows"
}

# Two benches into one broker at once, each on its topic.
case_two_topics() {
    start_broker
    subscribe sub 'lab/#'
    monitor b1 --count 200 --interval 2 --format json --publish "$(url lab/b1)" &
    local one=$!
    monitor b2 --count 200 --interval 3 --format json --dac 1.25 --publish "$(url lab/b2)" &
    local two=$!
    wait "$one" || fail "the run on lab/b1 ended with status $?"
    wait "$two" || fail "the run on lab/b2 ended with status $?"
    finish_subscriber lab/b2/status 2
    same_rows lab/b1 b1
    same_rows lab/b2 b2
    grep -q '"adc_volts":1.2' "$work/b2.got" || fail "lab/b2 does not carry its own bench's rows"
    [ "$(status_lines lab/b1 | tail -n 1)" = '{"state":"offline"}' ] || fail "lab/b1 status"
}

# A run killed outright leaves its last will on TOPIC/status.
case_last_will() {
    start_broker
    subscribe sub lab/k/status
    "$cli" --bench monitor --interval 20 --publish "$(url lab/k)" > /dev/null 2> "$work/run.err" &
    local run=$!
    wait_for "grep -q online '$work/sub.sub'" 5 || fail "no online status from the run"
    kill -KILL "$run"
    wait "$run" 2>/dev/null
    finish_subscriber lab/k/status 2 5
    [ "$(status_lines lab/k | tr '\n' ' ')" = '{"state":"online"} {"state":"offline","reason":"lost"} ' ] ||
        fail "after SIGKILL the status topic had: $(status_lines lab/k | tr '\n' ' ')"
}

# Two benches into one broker, which stops and comes back mid-run: no row of either is lost.
# The subscriber is away meanwhile and takes the rows from its session afterwards, so that
# its own reconnecting is no part of the test.
case_broker_restart() {
    start_broker
    subscribe sub 'lab/#'
    pause_subscriber
    monitor r1 --count 250 --interval 20 --format json --publish "$(url lab/r1)" &
    local one=$!
    monitor r2 --count 200 --interval 25 --format json --dac 2.0 --publish "$(url lab/r2)" &
    local two=$!
    sleep 1.2
    stop_broker
    sleep 1.5
    start_broker again
    wait "$one" || fail "the run on lab/r1 ended with status $?"
    wait "$two" || fail "the run on lab/r2 ended with status $?"
    subscribe sub 'lab/#'
    await_lines lab/r1/status 3 15
    finish_subscriber lab/r2/status 3 15
    [ "$(wc -l < "$work/r1.out")" -eq 250 ] || fail "the run printed $(wc -l < "$work/r1.out") rows, not 250"
    same_rows lab/r1 r1 resent
    same_rows lab/r2 r2 resent
    for run in r1 r2; do
        grep -q "lost the broker" "$work/$run.err" || fail "$run: the loss was not said"
        grep -q "is back" "$work/$run.err" || fail "$run: the return was not said"
    done
    [ "$(status_lines lab/r2 | tail -n 1)" = '{"state":"offline"}' ] || fail "lab/r2 status: $(status_lines lab/r2)"
}

# A buffer too small for the outage: the rows that fitted arrive in order, those dropped are
# counted, said, and the run ends with status 1.
case_buffer_overflow() {
    start_broker
    subscribe sub lab/f lab/f/status
    pause_subscriber
    monitor run --count 250 --interval 20 --format json --publish "$(url lab/f)" --publish-buffer 20 &
    local run=$!
    sleep 1.2
    stop_broker
    sleep 2
    start_broker again
    wait "$run"
    local status=$?
    subscribe sub lab/f lab/f/status
    [ "$status" -eq 1 ] || fail "the run ended with status $status, not 1"
    grep -q "the broker has not acknowledged the last 20 rows" "$work/run.err" || fail "the overflow was not said"
    local said
    said=$(sed -n 's/.*; and \([0-9]*\) rows were dropped.*/\1/p; s/.*--publish: \([0-9]*\) rows were dropped.*/\1/p' "$work/run.err")
    local printed got
    printed=$(wc -l < "$work/run.out")
    [ -n "$said" ] && [ "$said" -gt 0 ] || fail "no count of dropped rows: $(cat "$work/run.err")"
    # The broker hands the queued rows over in batches, and resubscribing brings the retained
    # status at once: the subscriber is ended once the status lines and every row not said
    # to be dropped have come (or the time is up), not on the status lines alone.
    await_lines lab/f/status 3 15
    wait_for "[ \$(received lab/f | sort -u | wc -l) -ge $((printed - said)) ]" 15
    finish_subscriber lab/f/status 3 1
    received lab/f | awk '!seen[$0]++' > "$work/run.got"
    got=$(wc -l < "$work/run.got")
    [ $((printed - got)) -eq "$said" ] ||
        fail "$printed rows printed, $got arrived, but $said said to be dropped"
    # What arrived is the rows printed with the dropped ones left out, in order.
    awk 'NR == FNR { got[++n] = $0; next } j < n && $0 == got[j + 1] { j++ } END { exit j == n ? 0 : 1 }' \
        "$work/run.got" "$work/run.out" || fail "the rows that arrived are not the printed ones in order"
    grep -q "\"dropped\":$said" <(status_lines lab/f) || fail "the status topic does not give $said dropped: $(status_lines lab/f)"
}

# The buffer at its bound and one past: the broker is frozen (SIGSTOP: the connection stays,
# nothing is acknowledged) from just after the first row to just before the end. With
# --publish-buffer 5, a run whose other 5 rows come while it is frozen loses none; one with 6
# drops exactly one, the last, and says so.
case_buffer_bound() {
    start_broker
    subscribe sub lab/k5 lab/k6 lab/k6/status
    local rows topic
    for rows in 6 7; do
        topic=lab/k$((rows - 1))
        monitor "b$rows" --count "$rows" --interval 500 --format json --publish "$(url "$topic")" \
            --publish-buffer 5 --publish-wait 10 &
        local run=$!
        sleep 0.25
        kill -STOP "$broker_pid"
        sleep $(( (rows - 1) / 2 )).4
        kill -CONT "$broker_pid"
        wait "$run"
        eval "status_$rows=$?"
    done
    finish_subscriber lab/k6/status 2 10
    [ "$status_6" -eq 0 ] || fail "5 rows in a buffer of 5: status $status_6: $(cat "$work/b6.err")"
    same_rows lab/k5 b6
    [ "$status_7" -eq 1 ] || fail "6 rows in a buffer of 5: status $status_7, not 1"
    grep -q -- "--publish: 1 row was dropped" "$work/b7.err" || fail "6 rows in a buffer of 5: $(cat "$work/b7.err")"
    head -n 6 "$work/b7.out" > "$work/b7.kept"
    received lab/k6 > "$work/b7.got"
    diff -q "$work/b7.kept" "$work/b7.got" >/dev/null ||
        fail "6 rows in a buffer of 5: $(diff "$work/b7.kept" "$work/b7.got" | head -n 4)"
    grep -q '"dropped":1' <(status_lines lab/k6) || fail "no dropped count on lab/k6/status: $(status_lines lab/k6)"
}

# The broker goes for good before the end: the run waits --publish-wait, says how many rows
# were not delivered and ends with status 1; its own rows on stdout are all there.
case_end_while_away() {
    start_broker
    monitor run --count 100 --interval 20 --format json --publish "$(url lab/e)" --publish-wait 1 &
    local run=$!
    sleep 1
    stop_broker
    wait "$run"
    local status=$?
    [ "$status" -eq 1 ] || fail "the run ended with status $status, not 1"
    [ "$(wc -l < "$work/run.out")" -eq 100 ] || fail "the run printed $(wc -l < "$work/run.out") rows, not 100"
    grep -Eq -- "--publish: [0-9]+ rows were not delivered to mqtt://127.0.0.1:$port/lab/e: the broker was not back within 1 s" "$work/run.err" ||
        fail "no count of undelivered rows: $(cat "$work/run.err")"
}

case_login() {
    : > "$work/passwords"
    mosquitto_passwd -b "$work/passwords" bench 's3cret pass' || fail "mosquitto_passwd failed"
    chmod 600 "$work/passwords"
    broker_extra="allow_anonymous false
password_file $work/passwords"
    start_broker
    local u="mqtt://bench@127.0.0.1:$port/lab/l"
    monitor anon --count 3 --publish "$(url lab/l)" && fail "a run without login was not refused"
    grep -q "refused the connection: not authorised; it wants a login" "$work/anon.err" ||
        fail "no login: $(cat "$work/anon.err")"
    PINWORK_MQTT_PASSWORD=wrong monitor wrong --count 3 --publish "$u" && fail "a wrong password was not refused"
    grep -q "refused the connection: not authorised; check the password of 'bench' (from PINWORK_MQTT_PASSWORD)" "$work/wrong.err" ||
        fail "wrong password: $(cat "$work/wrong.err")"
    [ -s "$work/wrong.out" ] && fail "a refused run printed rows"
    printf 's3cret pass\n' > "$work/pw"
    sub_login=(-u bench -P 's3cret pass')
    subscribe sub lab/l
    monitor file --count 5 --format json --interval 1 --publish "$u" --publish-password-file "$work/pw" ||
        fail "password file: $(cat "$work/file.err")"
    PINWORK_MQTT_PASSWORD='s3cret pass' monitor env --count 5 --format json --interval 1 --dac 1.0 --publish "$u" ||
        fail "password from the environment: $(cat "$work/env.err")"
    finish_subscriber lab/l 10
    cat "$work/file.out" "$work/env.out" > "$work/both.out"
    received lab/l | diff -q "$work/both.out" - >/dev/null ||
        fail "rows with a login: $(received lab/l | diff "$work/both.out" - | head -n 4)"
    # A password in the URL is refused, and not repeated.
    monitor url --count 1 --publish "mqtt://bench:s3cret@127.0.0.1:$port/lab/l"
    [ $? -eq 2 ] || fail "a URL with a password: not a usage error"
    grep -q "publish-password-file FILE or in the environment as PINWORK_MQTT_PASSWORD" "$work/url.err" ||
        fail "a URL with a password: $(head -n 1 "$work/url.err")"
    grep -q s3cret "$work/url.err" && fail "the message repeats the password"
    return 0
}

case_tls() {
    local d=$work/tls
    mkdir -p "$d"
    (
        cd "$d" || exit 1
        openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
            -subj "/CN=pinwork test CA" &&
        openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost" &&
        printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' > san.ext &&
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
            -days 2 -extfile san.ext &&
        openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 \
            -subj "/CN=another CA"
    ) > "$work/openssl.log" 2>&1 || fail "openssl: $(tail -n 3 "$work/openssl.log")"
    broker_extra="cafile $d/ca.pem
certfile $d/server.pem
keyfile $d/server.key"
    start_broker
    local u="mqtts://127.0.0.1:$port/lab/s"
    monitor other --count 3 --publish "$u" --publish-ca "$d/other.pem" && fail "a certificate of another CA was taken"
    grep -q "the certificate of the broker at $u does not verify: it is not signed by the CA of '$d/other.pem'" "$work/other.err" ||
        fail "another CA: $(cat "$work/other.err")"
    monitor system --count 3 --publish "$u" && fail "a private CA was taken from the system's store"
    grep -q "does not verify: it is not signed by a CA of the system's CA store" "$work/system.err" ||
        fail "the system's store: $(cat "$work/system.err")"
    monitor plain --count 3 --publish "mqtt://127.0.0.1:$port/lab/s" --publish-wait 1 && fail "plain MQTT to a TLS port succeeded"
    [ -s "$work/plain.err" ] || fail "plain MQTT to a TLS port: nothing said"
    sub_login=(--cafile "$d/ca.pem")
    subscribe sub lab/s
    monitor good --count 20 --interval 1 --format json --publish "$u" --publish-ca "$d/ca.pem" ||
        fail "TLS with the right CA: $(cat "$work/good.err")"
    finish_subscriber lab/s 20
    same_rows lab/s good
}

case_refused_host() {
    start_broker
    local free=$port
    stop_broker
    monitor run --count 3 --publish "mqtt://127.0.0.1:$free/lab/x" && fail "no broker, yet status 0"
    grep -q "cannot reach the broker at mqtt://127.0.0.1:$free/lab/x: Connection refused; is the broker running, and on port $free?" "$work/run.err" ||
        fail "no broker: $(cat "$work/run.err")"
    [ -s "$work/run.out" ] && fail "rows were printed by a run that could not start"
    monitor name --count 3 --publish "mqtt://no-such-host.invalid/lab/x" && fail "an unknown host, yet status 0"
    grep -q "no-such-host.invalid:1883/lab/x: the host name is not known" "$work/name.err" ||
        fail "unknown host: $(cat "$work/name.err")"
    return 0
}

# A host that does not answer: the run gives up after --publish-wait, saying so.
case_unanswered_host() {
    command -v python3 >/dev/null || { echo "SKIPPED: python3 is not installed"; exit 77; }
    python3 "$(dirname "$0")/unanswered_port.py" 30 > "$work/port" &
    local holder=$!
    wait_for "[ -s '$work/port' ]" 5 || fail "no unanswered port"
    local p
    p=$(cat "$work/port")
    monitor run --count 3 --publish "mqtt://127.0.0.1:$p/lab/x" --publish-wait 1
    local status=$?
    kill "$holder" 2>/dev/null
    [ "$status" -eq 1 ] || fail "status $status, not 1"
    grep -q "cannot reach the broker at mqtt://127.0.0.1:$p/lab/x: no answer within 1 s (--publish-wait); is the host up" "$work/run.err" ||
        fail "unanswered host: $(cat "$work/run.err")"
    [ -s "$work/run.out" ] && fail "rows were printed by a run that could not start"
    # A host that takes the connection and says nothing, neither MQTT nor TLS.
    python3 "$(dirname "$0")/unanswered_port.py" 30 accept > "$work/port2" &
    holder=$!
    wait_for "[ -s '$work/port2' ]" 5 || fail "no silent port"
    p=$(cat "$work/port2")
    monitor tls --count 3 --publish "mqtts://127.0.0.1:$p/lab/x" --publish-wait 1
    status=$?
    kill "$holder" 2>/dev/null
    [ "$status" -eq 1 ] || fail "silent TLS host: status $status, not 1"
    grep -q "the broker at mqtts://127.0.0.1:$p/lab/x did not answer within 1 s (--publish-wait); is it an MQTT broker, and does it speak TLS on that port?" "$work/tls.err" ||
        fail "silent TLS host: $(cat "$work/tls.err")"
    return 0
}

case_qos0() {
    start_broker
    subscribe sub lab/q
    monitor run --count 100 --interval 1 --format json --publish "$(url lab/q)" --publish-qos 0 ||
        fail "QoS 0 run: status $?"
    finish_subscriber lab/q 100
    same_rows lab/q run
}

# The operator panel's ticks (pinwork --publish), offscreen.
case_panel() {
    [ -n "$panel_test" ] || fail "no --panel-test given"
    start_broker
    subscribe sub lab/p lab/p/status
    PINWORK_TEST_BROKER="$(url lab/p)" QT_QPA_PLATFORM=offscreen "$panel_test" \
        > "$work/panel.out" 2> "$work/panel.err" || fail "the panel test failed: $(tail -n 30 "$work/panel.out")"
    grep -q "SKIPPED" "$work/panel.out" && fail "the panel test skipped: $(grep -A2 SKIPPED "$work/panel.out" | head -n 3)"
    finish_subscriber lab/p/status 2
    [ -s "$work/expected.rows" ] || fail "the panel test wrote no rows"
    received lab/p | sed 's/^{"time_s":[0-9.]*,\(.*\)}$/\1/' > "$work/panel.got"
    diff -q "$work/expected.rows" "$work/panel.got" >/dev/null ||
        fail "the panel's ticks differ from what arrived: $(diff "$work/expected.rows" "$work/panel.got" | head -n 6)"
    [ "$(status_lines lab/p | tr '\n' ' ')" = '{"state":"online"} {"state":"offline"} ' ] ||
        fail "panel status: $(status_lines lab/p | tr '\n' ' ')"
    # The program itself takes --publish: online while it runs, offline when it ends.
    [ -n "$pinwork" ] || fail "no --pinwork given"
    subscribe sub2 lab/g/status
    QT_QPA_PLATFORM=offscreen "$pinwork" --bench --publish "$(url lab/g)" --quit-after 300 \
        > "$work/gui.out" 2> "$work/gui.err" || fail "pinwork --publish: status $?"
    wait_for "[ \$(grep -c '^lab/g/status ' '$work/sub2.sub') -ge 2 ]" 10
    [ "$(grep '^lab/g/status ' "$work/sub2.sub" | cut -d' ' -f2 | tr '\n' ' ')" = '{"state":"online"} {"state":"offline"} ' ] ||
        fail "pinwork's status: $(cat "$work/sub2.sub")"
    pause_subscriber
    # No display: pinwork ends at once, after its start, and says goodbye (not its will).
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$pinwork" --bench \
        --publish "$(url lab/nd)" > "$work/nd.out" 2> "$work/nd.err" && fail "pinwork without a display: status 0"
    subscribe sub3 lab/nd/status
    wait_for "[ \$(grep -c '^lab/nd/status ' '$work/sub3.sub') -ge 1 ]" 5
    [ "$(grep '^lab/nd/status ' "$work/sub3.sub" | cut -d' ' -f2)" = '{"state":"offline"}' ] ||
        fail "pinwork without a display left: $(cat "$work/sub3.sub")"
    kill "$sub_pid" 2>/dev/null
    sub_pid=""
    QT_QPA_PLATFORM=offscreen "$pinwork" --bench --publish "mqtt://127.0.0.1:1/lab/g" --quit-after 300 \
        > "$work/gui2.out" 2> "$work/gui2.err" && fail "pinwork --publish to no broker: status 0"
    grep -q "^pinwork: --publish: cannot reach the broker at mqtt://127.0.0.1:1/lab/g: Connection refused" "$work/gui2.err" ||
        fail "pinwork --publish to no broker: $(cat "$work/gui2.err")"
}

declare -F "case_$case_name" >/dev/null || { echo "no case $case_name"; exit 2; }
export PANEL_EXPECTED="$work/expected.rows"
"case_$case_name"
echo "PASSED: $case_name"
