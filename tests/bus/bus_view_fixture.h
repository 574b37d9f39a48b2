// The fixture of the bus view's tests: a bus view on the recorder of a fresh bench, offscreen,
// with its spin boxes and readouts found by their accessible names; and a file read whole.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QSpinBox>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bus_scene.h"
#include "platform/bus/ui/bus_view.h"

namespace bus_view_test {

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BusViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_testing::Application();
        view_ = std::make_unique<ui::BusView>(recorder_);
        ASSERT_TRUE(bus_scene::Start(recorder_));
    }
    void TearDown() override {
        bus_scene::Stop();
        view_.reset();
    }
    QSpinBox* Spin(const char* name) {
        for (QSpinBox* s : view_->findChildren<QSpinBox*>()) {
            if (s->accessibleName().startsWith(QLatin1String(name))) return s;
        }
        return nullptr;
    }

    std::string Label(const char* name) {
        for (QLabel* l : view_->findChildren<QLabel*>()) {
            if (l->accessibleName() == QLatin1String(name)) return l->text().toStdString();
        }
        return "(no label named " + std::string(name) + ")";
    }

    std::string ShownLabel() {
        auto* l = view_->findChild<QLabel*>(QStringLiteral("shownAccesses"));
        return l != nullptr ? l->text().toStdString() : "(no label of the shown accesses)";
    }

    std::shared_ptr<BusRecorder> recorder_ = std::make_shared<BusRecorder>();
    std::unique_ptr<ui::BusView> view_;
};

}  // namespace bus_view_test
