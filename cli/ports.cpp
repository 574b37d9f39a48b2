/*
 * Collects what is known of the machine's parallel ports into a PortsReport and prints it as text,
 * CSV or JSON; it also turns a device number into a base address. GatherPorts runs discovery,
 * copies the addresses out of App and, on request, adds the kernel's list. PrintPortsReport then
 * hands the finished report to one of three printers, which probe nothing themselves.
 * KernelPortBase needs no report and reads the kernel's list afresh. Both readers use the one path
 * held in Root(), so SetKernelPortRoot has to be called before them to have an effect.
 */
#include "cli/ports.h"

#include <algorithm>

#include "app/state.h"
#include "cli/commands.h"
#include "platform/io/machine_ports.h"

namespace cli {
namespace {

// The string is built on the first call and shared by reference, so an assignment through it
// changes the path for later readers.
std::string& Root() {
    static std::string root = kKernelPortRoot;
    return root;
}

std::string Device(int number) { return "/dev/parport" + std::to_string(number); }

// The kernel's port at `base`, or null.
const KernelPort* KernelAt(const PortsReport& report, std::uint16_t base) {
    const auto it = std::find_if(report.kernel.begin(), report.kernel.end(),
                                 [base](const KernelPort& p) { return p.base == base; });
    // The pointer goes into report.kernel, so it holds only while the report lives and that vector
    // is unchanged.
    return it == report.kernel.end() ? nullptr : &*it;
}

bool InBiosTable(const PortsReport& report, std::uint16_t base) {
    return std::find(report.table, report.table + 3, base) != report.table + 3;
}

// What the kernel says of a BIOS entry, for people.
std::string KernelNote(const PortsReport& report, std::uint16_t address) {
    // Three cases are kept apart: no kernel list was asked for (nothing said), no driver, and a
    // driver without a port at this address.
    if (!report.kernelListed || address == 0) return "";
    if (!report.kernelDriver) return "  (kernel: no parport driver loaded)";
    const KernelPort* k = KernelAt(report, address);
    return k != nullptr ? "  kernel port " + Device(k->number)
                        : "  no kernel port at this address";
}

// Why an entry has no address, in a few words.
std::string MissingText(const PortsReport& r, int i) {
    // The option is tested first: a port that was named but is absent is reported as such even
    // when the BIOS area could not be read.
    if (r.source[i] == LptSource::kOption) return "missing (the port named for it is not there)";
    if (!r.biosReadable && r.source[i] == LptSource::kNone) return "missing (BIOS data area unreadable)";
    return "missing (no address recorded)";
}

void PrintText(std::FILE* out, const PortsReport& r) {
    for (int i = 0; i < 3; ++i) {
        const unsigned address = r.table[i];
        const char* source = LptSourceName(r.source[i]);
        if (address == 0) {
            std::fprintf(out, "LPT%d  %s  %s\n", i + 1, MissingText(r, i).c_str(), source);
        } else {
            // The same address in both notations: 0x378 prints as "378h (888)".
            std::fprintf(out, "LPT%d  %Xh (%u)  %s%s\n", i + 1, address, address, source,
                         KernelNote(r, r.table[i]).c_str());
        }
    }
    // With an unknown origin the table did not come from a real machine's BIOS, so nothing is said
    // of reading it.
    if (r.originKnown) {
        if (r.biosReadable) std::fprintf(out, "BIOS data area: read\n");
        else std::fprintf(out, "BIOS data area: unreadable (%s)\n", r.biosFault.c_str());
    }
    if (!r.kernelListed) return;
    if (!r.kernelDriver) {
        std::fprintf(out, "Kernel ports: none, no parport driver is loaded "
                          "(sudo modprobe parport_pc ppdev)\n");
        return;
    }
    // The path is read at print time, not stored in the report, so the heading is right only if
    // the root has not changed since GatherPorts.
    std::fprintf(out, "Kernel ports (%s):%s\n", Root().c_str(),
                 r.kernel.empty() ? " none found" : "");
    for (const KernelPort& k : r.kernel) {
        // Thirteen columns fit "/dev/parport0" exactly; a two-digit number pushes its row one
        // column to the right.
        std::fprintf(out, "%-13s %Xh (%u)  %s\n", Device(k.number).c_str(), unsigned{k.base},
                     unsigned{k.base}, k.modes.empty() ? "modes unknown" : k.modes.c_str());
    }
}

// One table: the BIOS entries, then the kernel's ports that no BIOS entry names. The modes
// are separated by spaces, so that a CSV field needs no quotes. bios_readable is 1 or 0 on
// the three entries and empty on the kernel's own rows.
void PrintCsv(std::FILE* out, const PortsReport& r) {
    std::fprintf(out, "port,address,source,bios_readable,kernel_device,modes\n");
    // Yields the last two columns with the comma between them. Port 0 with modes "PCSPP,TRISTATE"
    // gives "/dev/parport0,PCSPP TRISTATE"; null gives a lone comma, two empty fields, so the row
    // keeps its six columns.
    auto kernelFields = [&](const KernelPort* k) {
        if (k == nullptr) return std::string(",");
        std::string modes = k->modes;
        std::replace(modes.begin(), modes.end(), ',', ' ');
        return Device(k->number) + "," + modes;
    };
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t a = r.table[i];
        const KernelPort* k = a == 0 ? nullptr : KernelAt(r, a);
        const std::string address = a == 0 ? "" : std::to_string(a);
        std::fprintf(out, "LPT%d,%s,%s,%d,%s\n", i + 1, address.c_str(),
                     LptSourceName(r.source[i]), r.biosReadable ? 1 : 0, kernelFields(k).c_str());
    }
    for (const KernelPort& k : r.kernel) {
        if (!InBiosTable(r, k.base)) {
            // The leading comma is the empty port field, and the double one after "kernel" the
            // empty bios_readable.
            std::fprintf(out, ",%u,kernel,,%s\n", unsigned{k.base}, kernelFields(&k).c_str());
        }
    }
}

// The kernel writes plain mode names; anything else in the file is kept out of the string.
std::string JsonSafe(const std::string& text) {
    std::string safe;
    for (unsigned char c : text) {
        // Quotes, backslashes and control bytes are dropped, not escaped, so the result can stand
        // between JSON quotes as it is: A"B becomes AB.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') safe += static_cast<char>(c);
    }
    return safe;
}

void PrintJson(std::FILE* out, const PortsReport& r) {
    std::fprintf(out, "{\"ports\":[");
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t a = r.table[i];
        std::fprintf(out, "%s{\"port\":\"LPT%d\",\"address\":", i == 0 ? "" : ",", i + 1);
        if (a == 0) std::fprintf(out, "null,\"recorded\":false");
        else std::fprintf(out, "%u,\"recorded\":true", unsigned{a});
        std::fprintf(out, ",\"source\":\"%s\"", LptSourceName(r.source[i]));
        // The key is left out when the kernel was not asked, and null when it was asked but has no
        // port at this address.
        if (r.kernelListed) {
            const KernelPort* k = a == 0 ? nullptr : KernelAt(r, a);
            if (k != nullptr) std::fprintf(out, ",\"kernel_device\":\"%s\"", Device(k->number).c_str());
            else std::fprintf(out, ",\"kernel_device\":null");
        }
        std::fprintf(out, "}");
    }
    std::fprintf(out, "],\"bios_readable\":%s,\"kernel_ports\":",
                 r.biosReadable ? "true" : "false");
    // Null means no list could be had; an empty array means the driver is loaded but has no ports.
    if (!r.kernelListed || !r.kernelDriver) {
        std::fprintf(out, "null}\n");
        return;
    }
    std::fprintf(out, "[");
    for (std::size_t i = 0; i < r.kernel.size(); ++i) {
        const KernelPort& k = r.kernel[i];
        std::fprintf(out, "%s{\"device\":\"%s\",\"address\":%u,\"modes\":\"%s\"}",
                     i == 0 ? "" : ",", Device(k.number).c_str(), unsigned{k.base},
                     JsonSafe(k.modes).c_str());
    }
    std::fprintf(out, "]}\n");
}

}  // namespace

void SetKernelPortRoot(std::string procRoot) { Root() = std::move(procRoot); }
const std::string& KernelPortRoot() { return Root(); }

PortsReport GatherPorts(bool withKernel) {
    PortsReport report;
    DiscoverPorts();
    // Discovery has to run first, as it fills the table copied here. The report keeps its own
    // copy, so later changes to App do not reach it.
    std::copy(App.LptAddrTable, App.LptAddrTable + 3, report.table);
    const LptWordsOrigin origin = PhysicalMemoryLptOrigin();
    report.originKnown = origin.known;
    report.biosReadable = origin.biosRead;
    report.biosFault = origin.biosFault;
    // Only LPT1 and LPT2 are set here; LPT3 keeps the kFixed source that PortsReport starts with.
    for (int i = 0; i < 2; ++i) {
        // A plain memory image is the bench's set of BIOS words.
        report.source[i] = origin.known ? origin.source[i]
                           : origin.biosRead ? LptSource::kBench
                                             : LptSource::kNone;
        report.missing[i] = origin.missing[i];
    }
    report.kernelListed = withKernel;
    if (withKernel) {
        // Without this call kernelDriver stays false, so the printers test kernelListed too before
        // they say that no driver is loaded.
        report.kernel = ListKernelPorts(Root(), &report.kernelDriver);
    }
    return report;
}

void PrintPortsReport(std::FILE* out, OutputFormat format, const PortsReport& report) {
    switch (format) {
    case OutputFormat::kText: PrintText(out, report); break;
    case OutputFormat::kCsv: PrintCsv(out, report); break;
    case OutputFormat::kJson: PrintJson(out, report); break;
    }
    // Flushing here makes a failed write show in errno before the caller, which clears it
    // beforehand, passes it to CheckOutput.
    std::fflush(out);
}

// Writes `base` only on success and `error` only on failure. The causes are tried from the
// broadest down: no kernel ports on this system, no driver, no port of that number.
bool KernelPortBase(int number, std::uint16_t* base, std::string* error) {
    if (!MachineHasKernelPorts()) {
        *error = Device(number) + " is a device file of the Linux kernel's parport driver; "
                                  "this system has none: give LPT1, LPT2, LPT3 or an address";
        return false;
    }
    bool driver = false;
    const std::vector<KernelPort> ports = ListKernelPorts(Root(), &driver);
    const std::string device = Device(number);
    if (!driver) {
        *error = device + ": no parallel-port driver is loaded. Load it with: "
                          "sudo modprobe parport_pc ppdev";
        return false;
    }
    for (const KernelPort& p : ports) {
        if (p.number == number) {
            *base = p.base;
            return true;
        }
    }
    // Names the ports that do exist, so that the user can pick one: ports 0 and 1 give
    // "/dev/parport0, /dev/parport1".
    std::string list;
    for (const KernelPort& p : ports) list += (list.empty() ? "" : ", ") + Device(p.number);
    *error = device + ": the kernel has no such port; " +
             (list.empty() ? "its driver has found none" : "it has " + list) +
             " ('pinwork-cli ports' lists them)";
    return false;
}

}  // namespace cli
