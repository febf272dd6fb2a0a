// A file manager for tests: owns org.freedesktop.FileManager1 on the session bus and publishes
// OpenWindowsWithLocations (window key -> tab URIs) with PropertiesChanged on every change,
// as the desktop's file manager does. Commands on standard input, one a line:
//   set KEY URI...   a window opens or shows these tabs
//   del KEY          a window closes
// "ok" is printed after each command has been published.
#include <poll.h>
#include <systemd/sd-bus.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<std::string>> windows;
std::vector<std::string> order;  // the newest window first, as the file manager lists them

int GetWindows(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  sd_bus_message_open_container(reply, 'a', "{sas}");
  for (const std::string& key : order) {
    sd_bus_message_open_container(reply, 'e', "sas");
    sd_bus_message_append(reply, "s", key.c_str());
    sd_bus_message_open_container(reply, 'a', "s");
    for (const std::string& uri : windows[key]) sd_bus_message_append(reply, "s", uri.c_str());
    sd_bus_message_close_container(reply);
    sd_bus_message_close_container(reply);
  }
  return sd_bus_message_close_container(reply);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("OpenWindowsWithLocations", "a{sas}", GetWindows, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END};

}  // namespace

int main() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return 2;
  const char* path = "/org/freedesktop/FileManager1";
  const char* name = "org.freedesktop.FileManager1";
  if (sd_bus_add_object_vtable(bus, nullptr, path, name, kVtable, nullptr) < 0) return 2;
  if (sd_bus_request_name(bus, name, 0) < 0) return 2;
  std::cout << "ready" << std::endl;
  std::string line;
  for (;;) {
    while (sd_bus_process(bus, nullptr) > 0) {
    }
    pollfd fds[2] = {{0, POLLIN, 0}, {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
    if (poll(fds, 2, 100) < 0) return 2;
    if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
    if (!std::getline(std::cin, line)) break;
    std::istringstream in(line);
    std::string command, key, uri;
    in >> command >> key;
    if (command == "set") {
      std::vector<std::string> uris;
      while (in >> uri) uris.push_back(uri);
      if (!windows.count(key)) order.insert(order.begin(), key);
      windows[key] = uris;
    } else if (command == "del") {
      windows.erase(key);
      std::erase(order, key);
    } else {
      continue;
    }
    sd_bus_emit_properties_changed(bus, path, name, "OpenWindowsWithLocations", nullptr);
    sd_bus_flush(bus);
    std::cout << "ok" << std::endl;
  }
  sd_bus_flush_close_unref(bus);
  return 0;
}
