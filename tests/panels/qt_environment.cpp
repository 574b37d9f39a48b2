// The application object of a panel test process, and Qt's own warnings kept off stderr, so
// that a test can see exactly the lines the engine writes there.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include "platform/ui/ui_testing.h"

namespace {

void QuietQt(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type == QtFatalMsg) {
        fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
        abort();
    }
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qInstallMessageHandler(QuietQt);
        ui_testing::Application();
    }
};

const ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
