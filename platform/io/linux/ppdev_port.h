// The Linux ppdev backend: the port through /dev/parportN, the default on real hardware.
//
// The kernel's parport driver owns the port; ppdev lets a user in group lp claim it without
// root. The device is found by base address (the kernel's port numbers need not follow the
// BIOS order), opened, claimed exclusively (PPEXCL, then PPCLAIM) and worked with one ioctl
// per register access. ppdev passes register bytes raw, inverting nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/io/kernel_ports.h"
#include "platform/io/port_backend.h"

// The kernel interface the backend uses, as a table so that tests can put a fake in its
// place. Each call returns its result (>= 0) or a negative errno; none touches errno.
struct PpdevSystem {
    std::function<int(const std::string& path)> open;                   // open read-write
    std::function<int(int fd, unsigned long request, void* arg)> ioctl;
    std::function<int(int fd)> close;
    std::function<void(const std::string& message)> warn;  // a failure after the port opened
    std::function<void(const std::string& message)> note;  // a step of opening (--verbose)
    std::string procRoot = kKernelPortRoot;          // parportN/base-addr, in decimal
    std::string devRoot = "/dev";                    // parportN device nodes
};

// The real kernel interface, warnings to stderr. Its ioctl is PpdevKernelIoctl.
PpdevSystem RealPpdevSystem();
// ioctl(2) on the device, with a negative errno for a failure.
using KernelIoctl = int(int fd, unsigned long request, void* arg);
int PpdevKernelIoctl(int fd, unsigned long request, void* arg);

PortOpenResult OpenPpdevPortWith(const PpdevSystem& system, std::uint16_t base);
PortOpenResult OpenPpdevPort(std::uint16_t base);
