// reg, startup, tweak and shell: the registry layer, the startup manager, the registry
// tweaker and the shell integration on the machine's registry.
#include <iostream>

#include "cli/command_table.h"
#include "cli/cli_context.h"
#include "core/registry_layer.h"
#include "core/settings.h"
#include "core/shell_integration.h"
#include "platform/linux/app_folder.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/linux_processes.h"
#include "platform/linux/linux_shell.h"
#include "scan/list_layouts.h"
#include "tools/registry_tweaker.h"
#include "tools/startup_manager.h"

namespace zefo {
namespace {

// Prints each message's text on stdout and answers with the given answer for questions.
class PrintingMessageSink : public MessageSink {
 public:
  // The fixed answer is chosen per command: startup answers Yes, tweak answers No.
  explicit PrintingMessageSink(MessageAnswer question_answer) : question_answer_(question_answer) {}
  MessageAnswer Show(const std::string& text, const std::string&, MessageIcon, MessageButtons buttons) override {
    std::string shown = text;
    for (char& c : shown) {
      // Carriage returns become spaces, so "\r\n" texts print as one line each.
      if (c == '\r') c = ' ';
    }
    std::cout << shown << "\n";
    // Only Yes/No and Yes/No/Cancel questions get the fixed answer; plain messages get Ok.
    return buttons == MessageButtons::kYesNo || buttons == MessageButtons::kYesNoCancel ? question_answer_
                                                                                        : MessageAnswer::kOk;
  }

 private:
  MessageAnswer question_answer_;
};

// A path column as zefo-cli prints paths; other texts as they are.
std::string ShownIfPath(CliContext& ctx, const std::string& text) {
  // Only drive paths such as "C:\x" are converted; "C:x" or short texts pass unchanged.
  return text.size() > 2 && text[1] == ':' && text[2] == '\\' ? ctx.Shown(text) : text;
}


}  // namespace

// Every verb needs a verb, a root and a key; the value name and data follow as the verb needs.
int RunReg(CliContext& ctx, const CommandArgs& args) {
  const std::string usage = UsageOf("reg");
  if (args.size() < 3) return CliContext::Fail(kExitUsage, usage);
  RegistryLayer reg(ctx.registry());
  const std::string& verb = args[0];
  const RegRoot root = RegistryRoot(args[1]);
  const std::string& key = args[2];
  const size_t n = args.size();
  // raw reads straight from ctx.registry() without the registry layer; an unknown root gives
  // not-found with no output.
  if (verb == "raw" && n == 4) {
    // For maintainers: the value's type and bytes as the registry holds them.
    const RegRoot r = RegistryRoot(args[1]);
    const std::optional<RegistryValue> v = r ? ctx.registry()->GetValue(*r, key, args[3]) : std::nullopt;
    if (!v) return kExitFound;
    static const char kHex[] = "0123456789abcdef";
    std::cout << v->type << "\t";
    // Each byte becomes two lowercase hex digits, high nibble first: 0x1F prints "1f".
    for (unsigned char c : v->data) std::cout << kHex[c >> 4] << kHex[c & 15];
    std::cout << "\n";
    return kExitOk;
  }
  // The arity checks pick the verb group; each verb in a group runs its own call and the result is
  // not checked.
  if ((verb == "read" || verb == "read-dword" || verb == "delete-value") && n == 4) {
    if (verb == "read") std::cout << reg.RegReadString(root, key, args[3]) << "\n";
    if (verb == "read-dword") std::cout << reg.RegReadDword(root, key, args[3]) << "\n";
    if (verb == "delete-value") reg.RegDeleteValueOf(root, key, args[3]);
    return kExitOk;
  }
  if ((verb == "list" || verb == "keys" || verb == "create" || verb == "delete-key") && n == 3) {
    if (verb == "list") {
      const RegValueList list = reg.RegListValues(root, key);
      for (int i = 0; i < list.count; ++i) std::cout << list.names[i] << "\t" << list.data[i] << "\n";
    }
    if (verb == "keys") {
      for (const std::string& k : reg.RegListSubKeys(root, key)) std::cout << k << "\n";
    }
    if (verb == "create") reg.RegCreateKeyPath(root, key);
    if (verb == "delete-key") reg.RegDeleteKeyOf(root, key);
    return kExitOk;
  }
  if ((verb == "write" || verb == "write-expand") && n == 5) {
    if (verb == "write") reg.RegWriteString(root, key, args[3], args[4]);
    if (verb == "write-expand") reg.RegWriteExpandString(root, key, args[3], args[4]);
    return kExitOk;
  }
  if (verb == "write-dword" && n == 5) {
    int64_t v = 0;
    // The value must be decimal and no more than 0xFFFFFFFF, so the cast below cannot lose bits.
    if (!ParseDecimal(args[4], 0xFFFFFFFFll, &v)) return CliContext::Fail(kExitUsage, args[4] + ": not a number from 0 to 4294967295");
    reg.RegWriteDword(root, key, args[3], static_cast<uint32_t>(v));
    return kExitOk;
  }
  return CliContext::Fail(kExitUsage, usage);
}

int RunStartup(CliContext& ctx, const CommandArgs& args) {
  const std::string usage = UsageOf("startup");
  if (args.empty()) return CliContext::Fail(kExitUsage, usage);
  RegistryLayer reg(ctx.registry());
  LinuxProcesses processes(&ctx.fs());
  LinuxShell shell;
  PrintingMessageSink messages(MessageAnswer::kYes);
  ResultList list;
  list.ApplyLayout(LayoutOf(ListId::kStartup));
  // The manager fills list, which has the startup page's layout, and its questions are answered
  // Yes.
  StartupManager manager({&reg, &ctx.fs(), &processes, &messages, &shell, &list, ctx.app_folder(), nullptr});
  const std::string& verb = args[0];
  if (verb == "list" && args.size() == 1) {
    manager.RefreshStartupList();
    for (const ListRow& r : list.Rows()) {
      std::cout << r.text;
      // Columns 2 to 6 follow the name; columns 2 and 4 are converted when they hold a drive path.
      for (int c = 2; c <= 6; ++c) std::cout << "\t" << (c == 2 || c == 4 ? ShownIfPath(ctx, r.Column(c)) : r.Column(c));
      std::cout << "\n";
    }
    return kExitOk;
  }
  if (verb == "paths" && args.size() == 1) {
    for (const std::string& p : manager.ListStartupPaths(true)) std::cout << ctx.Shown(p) << "\n";
    return kExitOk;
  }
  if (verb == "resolve" && args.size() == 2) {
    std::cout << ShownIfPath(ctx, manager.CommandFilePath(args[1])) << "\n";
    return kExitOk;
  }
  if ((verb == "enable" || verb == "disable" || verb == "delete") && args.size() == 2) {
    int64_t row = 0;
    // The list is refreshed before parsing, so row numbers count the rows as "startup list" shows
    // them now, from 1 to RowCount.
    manager.RefreshStartupList();
    if (!ParseDecimal(args[1], list.RowCount(), &row) || row < 1) {
      return CliContext::Fail(kExitUsage, args[1] + ": no such row (see startup list)");
    }
    list.SetSelected(static_cast<int>(row) - 1, true);
    // The row is selected first because the menu commands act on the selected rows.
    const char* control = verb == "enable" ? "mnES" : verb == "disable" ? "mnDS" : "mnDelS";
    return manager.MenuCommand(control) ? kExitOk : kExitFound;
  }
  return CliContext::Fail(kExitUsage, usage);
}

int RunTweak(CliContext& ctx, const CommandArgs& args) {
  const std::string usage = UsageOf("tweak");
  if (args.empty()) return CliContext::Fail(kExitUsage, usage);
  RegistryLayer reg(ctx.registry());
  // Questions from the tweaker are answered No.
  PrintingMessageSink messages(MessageAnswer::kNo);
  RegistryTweaker tweaker({&reg, &messages, [] { return true; }, nullptr});
  // Current settings are read first, so boxes not named on the command line keep their values when
  // applied.
  tweaker.GetRegTweakSetting();
  if (args[0] == "show" && args.size() == 1) {
    const std::vector<TweakBox>& boxes = TweakBoxes();
    for (size_t i = 0; i < boxes.size(); ++i) std::cout << boxes[i].name << "\t" << tweaker.value(i) << "\n";
    std::cout << "RegisteredOwner\t" << tweaker.owner() << "\nRegisteredOrganization\t" << tweaker.organization() << "\n";
    return kExitOk;
  }
  if (args[0] != "apply") return CliContext::Fail(kExitUsage, usage);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--owner=", 0) == 0) {
      tweaker.set_owner(a.substr(8));
      continue;
    }
    if (a.rfind("--org=", 0) == 0) {
      tweaker.set_organization(a.substr(6));
      continue;
    }
    const size_t eq = a.find('=');
    // BoxNamed gives a negative number for an unknown name, which the check below rejects along
    // with a missing "=".
    const int box = eq == std::string::npos ? -1 : tweaker.BoxNamed(a.substr(0, eq));
    const std::string v = eq == std::string::npos ? "" : a.substr(eq + 1);
    if (box < 0 || (v != "0" && v != "1" && v != "2")) {
      return CliContext::Fail(kExitUsage, a + ": not NAME=0|1|2 of a tweak box (see tweak show)");
    }
    // The checked value is one of "0", "1" or "2", so v[0] - '0' is 0, 1 or 2.
    tweaker.set_value(static_cast<size_t>(box), v[0] - '0');
  }
  // apply with no NAME=VALUE words still writes the current state back.
  tweaker.ApplySetting();
  return kExitOk;
}

int RunShell(CliContext& ctx, const CommandArgs& args) {
  const std::string usage = UsageOf("shell");
  RegistryLayer reg(ctx.registry());
  // The desktop entries name the zefo executable next to this program.
  DesktopEntries desktop(ExecutableFolder() + "/zefo");
  RegistryShellIntegration shell(&reg, ctx.app_folder(), "zefo", &desktop);
  // The option boxes follow, so the next start of the program applies the same state.
  const auto store_option = [&](int box, int value) {
    const std::string path = ctx.app_folder() + "\\Setting.ini";
    Settings s;
    LoadSettings(ctx.fa(), path, &s);
    s.Store(box, value);
    SaveSettings(ctx.fa(), path, s);
  };
  if (args.size() == 1 && args[0] == "status") {
    // HKLM holds the run-at-startup value; HKCU holds the program key, and HKCR holds the handler
    // keys, which are read by their default value.
    const RegRoot hklm = RegistryRoot("HKLM"), hkcu = RegistryRoot("HKCU"), hkcr = RegistryRoot("HKCR");
    std::cout << "run-at-startup\t" << reg.RegReadString(hklm, kRunKey, kRunValueName) << "\n";
    std::cout << "context-menu\t" << reg.RegReadDword(hkcu, kProgramKey, "ContextMenu") << "\n";
    std::cout << "exe\t" << reg.RegReadString(hkcu, kProgramKey, "Exe") << "\n";
    for (const char* key : kContextMenuHandlerKeys) std::cout << "handler\t" << key << "\t" << reg.RegReadString(hkcr, key, "") << "\n";
    for (const std::string& line : desktop.State()) std::cout << line << "\n";
    return kExitOk;
  }
  if (args.size() == 2 && args[0] == "run-at-startup" && (args[1] == "on" || args[1] == "off")) {
    shell.SetRunAtStartup(args[1] == "on");
    // The registry is changed first, then the option box is stored with the same on or off state.
    store_option(static_cast<int>(Option::kRunAtStartup), args[1] == "on" ? 1 : 0);
    return kExitOk;
  }
  if (args.size() == 1 && (args[0] == "register" || args[0] == "unregister")) {
    if (args[0] == "register") shell.RegisterContextMenu();
    else shell.UnregisterContextMenu();
    // register stores 1 and unregister stores 0 for the context-scan box.
    store_option(static_cast<int>(Option::kExplorerContextScan), args[0] == "register" ? 1 : 0);
    return kExitOk;
  }
  return CliContext::Fail(kExitUsage, usage);
}

}  // namespace zefo
