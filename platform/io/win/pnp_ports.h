// The devices of class Ports in the Plug and Play registry, with their I/O ranges.
#pragma once

#include <string>
#include <vector>

#include "platform/io/port_list.h"

bool ListPnpPorts(std::vector<ListedPort>* ports, std::string* why);
