/*
 * Opens a port by asking a loader for the driver DLL's functions and then asking the driver
 * whether it is open; a refusal at either step becomes a failed result whose text tells the user
 * what to do. On success the functions move into a backend that turns register operations into
 * single port accesses at the base and the two addresses after it.
 */
#include "platform/io/port_dll.h"

#include <cstdio>
#include <utility>

#include "platform/io.h"

namespace {

// The three registers through the driver. The driver passes bytes raw, inverting nothing.
class PortDllBackend : public PortBackend {
public:
    PortDllBackend(PortDllFunctions functions, std::uint16_t base)
        : f_(std::move(functions)), base_(base) {}

    void WriteData(std::uint8_t value) override { f_.out32(base_, value); }
    std::uint8_t ReadData() override { return f_.inp32(base_); }
    // The sum is an int, so it is narrowed back to a port number: base 378h puts status at 379h
    // and control at 37Ah.
    std::uint8_t ReadStatus() override { return f_.inp32(static_cast<std::uint16_t>(base_ + 1)); }
    void WriteControl(std::uint8_t value) override {
        f_.out32(static_cast<std::uint16_t>(base_ + 2), value);
    }
    std::uint8_t ReadControl() override {
        return f_.inp32(static_cast<std::uint16_t>(base_ + 2));
    }

private:
    // Carries `module` along with the functions, so the DLL stays loaded as long as this backend
    // lives.
    PortDllFunctions f_;
    std::uint16_t base_;
};

}  // namespace

PortOpenResult OpenPortDllWith(const PortDllLoader& load, std::uint16_t base) {
    const std::string label = PortLabel(base);
    const std::string where =
        std::string(kPortDllName) +
        " comes with the package of a port-I/O driver for Windows (one that exports Inp32, "
        "Out32 and IsInpOutDriverOpen): install that package, then put " + kPortDllName +
        " beside pinwork-cli.exe and pinwork.exe or in the Windows system folder.";
    PortDllFunctions functions;
    std::string why;
    if (!load(&functions, &why)) {
        return PortOpenFailure(PORT_ERR_NO_DRIVER,
                       label + ": cannot use " + kPortDllName + ": " + why + ". " + where);
    }
    // Asked only after a successful load, since calling an empty std::function throws.
    if (!functions.isDriverOpen()) {
        return PortOpenFailure(PORT_ERR_PRIVILEGE,
                       label + ": the port driver behind " + kPortDllName +
                           " is not open (IsInpOutDriverOpen says no). The DLL installs its "
                           "kernel driver the first time a program that uses it runs as "
                           "administrator: run pinwork once as administrator, or install the "
                           "driver with its package's installer.");
    }
    PortOpenResult result;
    result.port = std::make_unique<PortDllBackend>(std::move(functions), base);
    return result;
}
