// --publish and its settings as the command line gives them: the broker URL, the topic's
// bounds, and the settings' values, each at its limit and one past it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/args.h"
#include "platform/net/publish_options.h"
#include "platform/start/engine_options.h"

namespace {

// A URL and the parts it must be split into. The fields hold the final values, with defaults
// filled in and brackets removed.
struct UrlCase {
    const char* url;
    bool tls;
    // Empty when the URL has no '@' part.
    const char* user;
    const char* host;
    // Where the URL gives no port, 1883 is expected for mqtt and 8883 for mqtts.
    int port;
    // What follows the slash after the host, without that slash. A second slash belongs to the
    // topic, so //leading/slash gives /leading/slash.
    const char* topic;
};

TEST(PublishUrl, TakesTheBrokerAndTopicOfEveryForm) {
    // The literal is split after \xBC because a hex escape takes as many hex digits as follow, and
    // the f of "fstand" would be read as one of them.
    const UrlCase cases[] = {
        {"mqtt://localhost/lab/bench1", false, "", "localhost", 1883, "lab/bench1"},
        {"mqtts://broker.lab/lab/b2", true, "", "broker.lab", 8883, "lab/b2"},
        {"mqtt://bench@10.0.0.5:1884/a", false, "bench", "10.0.0.5", 1884, "a"},
        {"mqtts://u@h:65535/x/y/z", true, "u", "h", 65535, "x/y/z"},
        {"mqtt://h:1/t", false, "", "h", 1, "t"},
        {"mqtt://[::1]:1885/lab/v6", false, "", "::1", 1885, "lab/v6"},
        {"mqtt://[fe80::1]/t", false, "", "fe80::1", 1883, "t"},
        {"mqtt://h/lab/pr\xC3\xBC" "fstand", false, "", "h", 1883, "lab/pr\xC3\xBC" "fstand"},
        {"mqtt://h//leading/slash", false, "", "h", 1883, "/leading/slash"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        // Made anew for each row, so a field the parser leaves alone can't keep a matching value
        // from the row before.
        BrokerAddress a;
        std::string error;
        // Stops at a refused URL, since the fields compared below mean nothing then.
        ASSERT_TRUE(ParseBrokerUrl(c.url, &a, &error)) << error;
        EXPECT_EQ(a.tls, c.tls);
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.topic, c.topic);
    }
}

struct BadUrl {
    // A std::string and not a char pointer, because the last row has a NUL inside the topic and a
    // pointer would end the text there.
    std::string url;
    const char* said;  // a part of the message
};

TEST(PublishUrl, RefusesWhatIsNoBrokerOrNoTopicRowsMayGoOn) {
    // The ports 0 and 65536 lie just outside the accepted range of 1 to 65535. The three rows
    // refused as UTF-8 are a sequence cut short, an overlong form and a surrogate.
    const BadUrl cases[] = {
        {"http://h/t", "is no broker URL"},
        {"mqtt:/h/t", "is no broker URL"},
        {"mqtt://h", "names no topic"},
        {"mqtt://h/", "the topic is empty"},
        {"mqtt:///t", "names no host"},
        {"mqtt://h:/t", "is no port"},
        {"mqtt://h:0/t", "is no port"},
        {"mqtt://h:65536/t", "is no port"},
        {"mqtt://h:12x/t", "is no port"},
        {"mqtt://@h/t", "the user before '@' is empty"},
        {"mqtt://h st/t", "is no host name"},
        {"mqtt://[::1/t", "closing ']'"},
        {"mqtt://[::1]x/t", "only :PORT may follow"},
        {"mqtt://h/lab/#", "wildcard"},
        {"mqtt://h/lab/+/b1", "wildcard"},
        {"mqtt://h/$SYS/x", "starts with '$'"},
        {"mqtt://h/lab\x01", "control character"},
        {"mqtt://h/lab\x7F", "control character"},
        {"mqtt://h/lab\xC3", "not valid UTF-8"},
        {"mqtt://h/lab\xC0\xAF", "not valid UTF-8"},
        {"mqtt://h/lab\xED\xA0\x80", "not valid UTF-8"},
        {std::string("mqtt://h/lab") + '\0' + "x", "control character"},
    };
    for (const BadUrl& c : cases) {
        SCOPED_TRACE(c.url);
        BrokerAddress a;
        std::string error;
        // The address is not looked at after a refusal; the tests leave open what it then holds.
        EXPECT_FALSE(ParseBrokerUrl(c.url, &a, &error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

TEST(PublishUrl, APasswordInTheUrlIsRefusedWithHowToGiveItAndNotRepeated) {
    // With the default port, with a port given, and with an empty user before the colon. The last
    // must still get the advice on passwords and not just a complaint about the user.
    for (const char* url : {"mqtt://bench:hunter2@h/t", "mqtts://bench:hunter2@h:8883/t",
                            "mqtt://:hunter2@h/t"}) {
        SCOPED_TRACE(url);
        BrokerAddress a;
        std::string error;
        EXPECT_FALSE(ParseBrokerUrl(url, &a, &error));
        EXPECT_NE(error.find("--publish-password-file FILE"), std::string::npos) << error;
        EXPECT_NE(error.find("PINWORK_MQTT_PASSWORD"), std::string::npos) << error;
        // A message that quoted the whole URL would fail here.
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
}

// MQTT gives a string's length in two bytes, so 65535 is the most it can hold. "/status" takes 7
// of them, which leaves 65528 for the topic.
TEST(PublishTopic, IsBoundedSoThatTopicSlashStatusStillFitsInMqtt) {
    std::string error;
    const std::string longest(kMaxTopicBytes, 'a');
    EXPECT_TRUE(CheckPublishTopic(longest, &error)) << error;
    EXPECT_EQ((longest + "/status").size(), 65535u);
    // One byte more, 65529, must be refused with both the length and the limit named.
    EXPECT_FALSE(CheckPublishTopic(longest + "a", &error));
    EXPECT_NE(error.find("65529 bytes long: at most 65528"), std::string::npos) << error;
}

// Fixes the second argument at false, so the tables below list the options alone.
ParsedOptions Parse(std::vector<std::string> args) {
    return ParseEngineOptions(args, false);
}

struct OptionCase {
    std::vector<std::string> args;
    // For a refused row, a part of the message that must appear in it.
    const char* error;  // empty: accepted
};

TEST(PublishOptions, EachSettingAtItsLimitAndOnePast) {
    const std::string u = "mqtt://h/t";
    // Both ways of giving a value occur, as a separate argument and after '='. Limits are
    // inclusive: 1 to 1000000 rows, 0 to 3600 seconds. "1e3" is refused for its form, though 1000
    // seconds would be in range.
    const OptionCase cases[] = {
        {{"--publish", u, "--publish-buffer", "1"}, ""},
        {{"--publish", u, "--publish-buffer", "0"}, "is no number of rows"},
        {{"--publish", u, "--publish-buffer=1000000"}, ""},
        {{"--publish", u, "--publish-buffer=1000001"}, "is no number of rows"},
        {{"--publish", u, "--publish-buffer", "-5"}, "is no number of rows"},
        {{"--publish", u, "--publish-wait", "0"}, ""},
        {{"--publish", u, "--publish-wait", "3600"}, ""},
        {{"--publish", u, "--publish-wait", "3600.5"}, "is no time in seconds"},
        {{"--publish", u, "--publish-wait", "1e3"}, "is no time in seconds"},
        {{"--publish", u, "--publish-qos", "0"}, ""},
        {{"--publish", u, "--publish-qos", "1"}, ""},
        {{"--publish", u, "--publish-qos", "2"}, "is none of 0, 1"},
        {{"--publish", u, "--publish-qos"}, "option --publish-qos needs a value"},
        {{"--publish", ""}, "--publish needs a broker URL"},
        {{"--publish-qos", "0"}, "--publish-qos is a setting of --publish: it needs --publish URL"},
        {{"--publish-only"}, "--publish-only is a setting of --publish"},
        {{"--publish", u, "--publish-ca", "ca.pem"}, "give the URL as mqtts://"},
        {{"--publish", "mqtts://h/t", "--publish-ca", "ca.pem"}, ""},
        {{"--publish", u, "--publish-password-file", "pw"}, "a password needs a user"},
        {{"--publish", "mqtt://me@h/t", "--publish-password-file", "pw"}, ""},
        {{"--publish", "mqtt://h/a#"}, "wildcard"},
        {{"--publish-colour", "red"}, "unknown option '--publish-colour'"},
    };
    for (const OptionCase& c : cases) {
        std::string line;
        // The rows have no names, so the joined arguments identify the failing one.
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ParsedOptions parsed = Parse(c.args);
        // Accepted rows need a comparison of their own: searching for an empty string succeeds in
        // any message, so the check below would pass for them even on an error.
        if (*c.error == '\0') {
            EXPECT_EQ(parsed.error, "");
        } else {
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        }
    }
    // Sets everything at once, which takes an mqtts URL for the CA file and a user for the
    // password file. --publish-only takes no value, so the option right after it must still be
    // recognised.
    const ParsedOptions all = Parse({"--publish", "mqtts://me@h:9/t", "--publish-qos", "0",
                                     "--publish-only", "--publish-buffer", "7",
                                     "--publish-wait", "2.5", "--publish-ca", "ca.pem",
                                     "--publish-password-file", "pw"});
    ASSERT_EQ(all.error, "");
    const PublishOptions& p = all.options.publish;
    EXPECT_EQ(p.url, "mqtts://me@h:9/t");
    EXPECT_EQ(p.qos, 0);
    EXPECT_TRUE(p.only);
    EXPECT_EQ(p.bufferRows, 7);
    EXPECT_DOUBLE_EQ(p.waitSeconds, 2.5);
    EXPECT_EQ(p.caFile, "ca.pem");
    EXPECT_EQ(p.passwordFile, "pw");
}

// pinwork-cli publishes the rows of monitor; the other commands have no rows to send.
TEST(PublishOptions, PinworkCliTakesThemWithMonitorOnly) {
    const std::string u = "mqtt://localhost/lab/b1";
    // The option is accepted on either side of the command: after monitor here, before it in the
    // next call.
    const cli::ParseResult monitor =
        cli::ParseCommandLine({"monitor", "--count", "3", "--publish", u});
    EXPECT_EQ(monitor.error, "");
    EXPECT_EQ(monitor.request.engine.publish.url, u);
    const cli::ParseResult before = cli::ParseCommandLine({"--publish", u, "monitor"});
    EXPECT_EQ(before.error, "");
    for (const char* command : {"status", "adc", "ports", "selftest"}) {
        SCOPED_TRACE(command);
        const cli::ParseResult other = cli::ParseCommandLine({"--publish", u, command});
        // Compared whole, so for these four commands no other complaint may take the place of this
        // one.
        EXPECT_EQ(other.error, "--publish sends the rows of monitor: give it with monitor");
    }
    // The pairing refused above gives no error once --help is there too.
    EXPECT_EQ(cli::ParseCommandLine({"status", "--publish", u, "--help"}).error, "");
}

}  // namespace
