// The publisher's start: the password, the client's options to libmosquitto (protocol,
// will, login, TLS), the first connection, and what to say when it cannot be made.
#include "platform/net/posix/publisher_mosquitto.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/core/messages.h"

namespace mqtt {
namespace {

std::string ClientId() {
    std::random_device random;
    char id[32];
    std::snprintf(id, sizeof id, "pinwork-%08x%04x", random(), random() & 0xFFFFu);
    return id;
}

bool ReadPassword(const PublishOptions& options, std::string* password, bool* given,
                  std::string* error) {
    *given = false;
    if (!options.passwordFile.empty()) {
        std::ifstream file(options.passwordFile);
        if (!file) {
            *error = "--publish-password-file: cannot read " + Quoted(options.passwordFile) +
                     ": " + std::strerror(errno);
            return false;
        }
        std::getline(file, *password);
        if (!password->empty() && password->back() == '\r') password->pop_back();
        *given = true;
        return true;
    }
    if (const char* env = std::getenv(kPublishPasswordVariable)) {
        *password = env;
        *given = true;
    }
    return true;
}

}  // namespace

Publisher::~Publisher() {
    // A program that ends on its own without ending the publisher (a fault after the
    // start, before its windows) still says goodbye; only one that dies leaves the will.
    if (!ended_ && connected_) {
        std::string ignored;
        End(&ignored);
    }
    StopFeeder();
    if (mosq_ != nullptr) {
        // After End the library's thread is stopped already. Else the start failed, and
        // the thread may be in a TLS handshake that it only gives up at the keep-alive;
        // or the program ends without End: no goodbye is said, and the broker publishes
        // the last will when the connection closes.
        if (looping_) mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
    }
}

bool Publisher::Start(const PublishOptions& options, std::string* error) {
    options_ = options;
    if (!ParseBrokerUrl(options.url, &address_, error)) return false;
    statusTopic_ = address_.topic + "/status";
    std::string password;
    bool hasPassword = false;
    if (!ReadPassword(options, &password, &hasPassword, error)) return false;
    if (hasPassword && address_.user.empty()) {
        *error = std::string("--publish: a password is given (") +
                 (options.passwordFile.empty() ? kPublishPasswordVariable
                                               : "--publish-password-file") +
                 ") but the URL names no user: give it as mqtt://USER@HOST/TOPIC";
        return false;
    }

    mosquitto_lib_init();
    const std::string id = ClientId();
    mosq_ = mosquitto_new(id.c_str(), true, this);
    if (mosq_ == nullptr) {
        *error = "--publish: cannot make an MQTT client: " + std::string(std::strerror(errno));
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(mosq_, kInflight);
    mosquitto_reconnect_delay_set(mosq_, kReconnectMinSeconds, kReconnectMaxSeconds, true);
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
    mosquitto_publish_callback_set(mosq_, OnPublish);
    mosquitto_log_callback_set(mosq_, OnLog);
    mosquitto_will_set(mosq_, statusTopic_.c_str(), static_cast<int>(std::strlen(kLost)), kLost,
                       1, true);
    if (!address_.user.empty()) {
        mosquitto_username_pw_set(mosq_, address_.user.c_str(),
                                  hasPassword ? password.c_str() : nullptr);
    }
    if (address_.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (!options.caFile.empty()) {
            std::ifstream ca(options.caFile);
            if (!ca) {
                *error = "--publish-ca: cannot read " + Quoted(options.caFile) + ": " +
                         std::strerror(errno);
                return false;
            }
            rc = mosquitto_tls_set(mosq_, options.caFile.c_str(), nullptr, nullptr, nullptr,
                                   nullptr);
        } else {
            rc = mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = "--publish: cannot set up TLS: " + std::string(mosquitto_strerror(rc));
            return false;
        }
    }

    // The first connection is made here, so that a wrong host or login ends the run before
    // it starts, with the reason; later ones are the library thread's. The library's own
    // connect would wait as long as the kernel tries (two minutes) for a host that does not
    // answer: the host and port are tried first, for --publish-wait at most.
    if (!Reachable(address_, std::max(options.waitSeconds, 1.0), error)) return false;
    const int rc = mosquitto_connect(mosq_, address_.host.c_str(), address_.port,
                                     kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = StartFault(rc);
        return false;
    }
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        *error = "--publish: cannot start the MQTT client's thread";
        return false;
    }
    looping_ = true;
    std::unique_lock lock(m_);
    // A connection takes a round trip or two, and a TLS handshake: at least a second for it.
    const double startWait = std::max(options.waitSeconds, 1.0);
    const auto deadline = Deadline(startWait);
    changed_.wait_until(lock, deadline, [&] { return connack_ >= 0 || !logged_.empty(); });
    if (connack_ == 0) {
        feeder_ = std::thread([this] { Feed(); });
        return true;
    }
    if (connack_ > 0) {
        *error = "--publish: the broker at " + Broker() + " refused the connection: " +
                 ConnackText(connack_);
        if (connack_ == 4 || connack_ == 5) {
            *error += address_.user.empty()
                          ? std::string("; it wants a login: give the user in the URL "
                                        "(mqtt://USER@HOST/TOPIC) and the password with "
                                        "--publish-password-file FILE or in ") +
                                kPublishPasswordVariable
                          : "; check the password of " + Quoted(address_.user) +
                                (options.passwordFile.empty()
                                     ? std::string(" (from ") + kPublishPasswordVariable + ")"
                                     : " (from " + Quoted(options.passwordFile) + ")");
        }
    } else if (!CertificateFault().empty()) {
        *error = CertificateFault();
    } else if (!logged_.empty()) {
        *error = "--publish: no connection to " + Broker() + ": " + logged_ +
                 (address_.tls ? "; does the broker speak TLS on that port?" : "");
    } else {
        *error = "--publish: the broker at " + Broker() + " did not answer within " +
                 Seconds(startWait) + " (--publish-wait); is it an MQTT broker, and " +
                 (address_.tls ? "does it speak TLS on that port?" : "is that its port?");
    }
    return false;
}

std::string Publisher::CertificateFault() const {
    if (logged_.find("certificate verify failed") == std::string::npos) return {};
    return "--publish: the certificate of the broker at " + Broker() +
           " does not verify: it is not signed by " +
           (options_.caFile.empty() ? std::string("a CA of the system's CA store")
                                    : "the CA of " + Quoted(options_.caFile)) +
           ", or it does not name the host " + Quoted(address_.host) +
           "; give the broker's CA with --publish-ca FILE (" + logged_ + ")";
}

std::string Publisher::StartFault(int rc) const {
    if (rc == MOSQ_ERR_TLS && !CertificateFault().empty()) return CertificateFault();
    std::string why;
    if (rc == MOSQ_ERR_ERRNO) why = std::strerror(errno);
    else if (rc == MOSQ_ERR_EAI) why = "the host name is not known";
    else why = mosquitto_strerror(rc);
    std::string text = "--publish: cannot reach the broker at " + Broker() + ": " + why;
    if (!logged_.empty()) text += " (" + logged_ + ")";
    if (rc == MOSQ_ERR_TLS) {
        text += "; the broker's certificate may not be signed by the CA given (--publish-ca) "
                "or the system's, or may not name the host";
    } else if (rc == MOSQ_ERR_ERRNO && errno == ECONNREFUSED) {
        text += "; is the broker running, and on port " + std::to_string(address_.port) + "?";
    }
    return text;
}

}  // namespace mqtt
