/*
 * Lists the present devices of the Ports class with their port names, read from the registry, and
 * their I/O ranges, read from the configuration manager. ListPnpPorts asks PortName and IoRanges
 * about each device in turn; what cannot be read stays empty and the device is listed all the
 * same. It fails only when the device set itself cannot be had.
 */
#include "platform/io/win/pnp_ports.h"

#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>

#include <vector>

namespace {

// The device setup class "Ports" (COM and LPT ports).
const GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

std::string PortName(HDEVINFO set, SP_DEVINFO_DATA* device) {
    HKEY key = SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return "";
    char name[64] = {0};
    // One byte is held back, so the zeroed buffer still ends the text when the stored value has no
    // terminator.
    DWORD size = sizeof name - 1;
    DWORD type = 0;
    const LONG rc = RegQueryValueExA(key, "PortName", nullptr, &type,
                                     reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(name) : std::string();
}

// The I/O ranges of one kind of configuration (allocated, else what the firmware set up).
std::vector<IoRange> IoRanges(DEVINST device, ULONG which) {
    std::vector<IoRange> ranges;
    LOG_CONF config = 0;
    if (CM_Get_First_Log_Conf(&config, device, which) != CR_SUCCESS) return ranges;
    // The first search starts from the configuration handle itself, later ones from the descriptor
    // found last.
    RES_DES current = config;
    RES_DES next = 0;
    while (CM_Get_Next_Res_Des(&next, current, ResType_IO, nullptr, 0) == CR_SUCCESS) {
        // The old descriptor is needed to find the next and is freed only after that; the
        // configuration handle is freed separately below.
        if (current != config) CM_Free_Res_Des_Handle(current);
        current = next;
        ULONG size = 0;
        if (CM_Get_Res_Des_Data_Size(&size, current, 0) != CR_SUCCESS || size < sizeof(IO_DES)) {
            continue;
        }
        std::vector<char> data(size);
        if (CM_Get_Res_Des_Data(current, data.data(), size, 0) == CR_SUCCESS) {
            const auto* io = reinterpret_cast<const IO_DES*>(data.data());
            ranges.push_back({io->IOD_Alloc_Base, io->IOD_Alloc_End});
        }
    }
    if (current != config) CM_Free_Res_Des_Handle(current);
    CM_Free_Log_Conf_Handle(config);
    return ranges;
}

}  // namespace

bool ListPnpPorts(std::vector<ListedPort>* ports, std::string* why) {
    HDEVINFO set = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        *why = "SetupDiGetClassDevs failed with error " + std::to_string(GetLastError());
        return false;
    }
    SP_DEVINFO_DATA device{};
    // SetupDiEnumDeviceInfo fails unless cbSize is set beforehand.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        ListedPort port;
        port.portName = PortName(set, &device);
        port.ranges = IoRanges(device.DevInst, ALLOC_LOG_CONF);
        if (port.ranges.empty()) port.ranges = IoRanges(device.DevInst, BOOT_LOG_CONF);
        ports->push_back(std::move(port));
    }
    SetupDiDestroyDeviceInfoList(set);
    return true;
}
