// The run's publisher: each row of the run to an MQTT broker (--publish), for pinwork-cli
// monitor and the operator panel's ticks alike.
//
// Rows are handed over with PublishRow, which never waits on the network: it puts the row in
// a bounded buffer and returns. The broker's side (connecting, sending, acknowledgements,
// reconnecting with back-off while the broker is away) runs on a thread of its own. A row at
// QoS 1 stays in the buffer until the broker has acknowledged it; a row that finds the buffer
// full is dropped and counted, and said on stderr and on TOPIC/status.
//
// TOPIC/status (retained): {"state":"online"} from the start, {"state":"offline"} at the end,
// and {"state":"offline","reason":"lost"} as the last will, which the broker publishes when
// the program goes without saying goodbye. A run that dropped rows says so there too:
// {"state":"online","dropped":N}.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/publish_options.h"

// Connects to the broker of `options.url` and says the run is online. Waits at most
// options.waitSeconds for the broker to answer. False, with what went wrong and what to do
// in `error` (an unreachable host, a refused login, a certificate that does not verify, a
// build without MQTT), when it cannot.
bool StartRunPublisher(const PublishOptions& options, std::string* error);
// True while a publisher started by StartRunPublisher runs.
bool RunPublishes();
// --publish-only: the rows go to the broker and not to standard output.
bool RunPublishesOnly();
// One row, without its line end. Never waits on the network. Rows are gathered and handed to
// the thread that sends them about 16 KiB at a time, and by HandOverPublishedRows.
void PublishRow(std::string_view row);
// Hands the rows gathered so far to the sending thread: before the run waits for its next
// tick, so that rows at an interval leave when they are made.
void HandOverPublishedRows();
// Ends the publisher: waits at most options.waitSeconds for the broker to take what is
// kept, says the run is offline and disconnects. False, with how many rows were not
// delivered (or dropped) in `error`, when not every row reached the broker. Nothing to do,
// and true, when no publisher runs.
bool EndRunPublisher(std::string* error);

// A fault of the publisher while the run goes on (the broker lost or refusing, rows dropped),
// said on stderr and kept here for a window to show as well: NotePublishFault keeps the
// newest, TakePublishNotice hands it over once (empty when there is none new).
void NotePublishFault(std::string text);
std::string TakePublishNotice();
