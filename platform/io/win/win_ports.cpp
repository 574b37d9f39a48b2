// The machine's ports on Windows: every real port goes through the port-I/O driver's DLL
// (there is no other way for a user program), and the port list comes from the Plug and Play
// registry, since Windows keeps the BIOS data area from user programs.
#include "platform/core/verbose.h"
#include "platform/io/machine_ports.h"
#include "platform/io/port_backend.h"
#include "platform/io/port_dll.h"
#include "platform/io/port_list.h"
#include "platform/io/win/pnp_ports.h"

void InstallMachinePorts(PortBackendKind, const NamedPort named[2]) {
    VerboseNote("port backend: the port-I/O driver's DLL, inpoutx64.dll");
    SetPortFactory(OpenPortDll);
    PortListWords words = PortListBiosWords(ListPnpPorts, named);
    SetPhysicalMemorySource(std::move(words.read), std::move(words.origin));
}

PhysicalMemorySource MachineMemorySource() {
    return BiosWordsFromPortList(ListPnpPorts);
}

const char* MachinePortsHelp() {
    return "the same as the default on Windows: the port through the port-I/O driver's DLL, "
           "inpoutx64.dll";
}

bool MachineHasKernelPorts() {
    return false;
}
