/*
 * The environment segment and DosGetEnv / DosScanEnv. The block is built
 * once, at first use, from machine.toml's [env], $OS2_PROGRAM and the
 * process's own arguments (/proc/self/cmdline), and lives in a segment of
 * the selector table until the process ends. A block that would not fit
 * in one segment loses its last variables, never its program path.
 */
#include "proc/environment.h"
#include "nls/codepage.h"
#include "proc/proc_call.h"
#include "proc/read_whole.h"
#include "proc/selectors.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const size_t ENV_MAX = 65536;

SEL env_sel = 0;
USHORT env_cmd = 0;
unsigned env_generation = 0; /* machine_generation() the block was built for */

/* The words after the program name on the host command line. */
std::vector<std::string> env_host_args() {
    std::vector<std::string> args;
    std::string all;
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        bool too_long = false;
        read_whole_fd(fd, ENV_MAX, all, &too_long);
        close(fd);
    }
    size_t pos = all.find('\0');
    while (pos != std::string::npos && pos + 1 < all.size()) {
        size_t end = all.find('\0', pos + 1);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(all.substr(pos + 1, end - pos - 1));
        pos = end;
    }
    return args;
}

/* Text of machine.toml (UTF-8) as code page 850 bytes; kept as it is when
 * it has a character the code page lacks. */
std::string env_cp850(const std::string& utf8) {
    std::string out;
    size_t bad = 0;
    return utf8_to_cp(850, utf8, out, &bad) ? out : utf8;
}

/* The machine's [env] in the code page of OS/2 programs. */
std::vector<std::pair<std::string, std::string>> env_machine_vars() {
    std::vector<std::pair<std::string, std::string>> vars;
    for (const auto& [name, value] : os2::machine().env)
        vars.emplace_back(env_cp850(name), env_cp850(value));
    return vars;
}

} // namespace

/* Builds a block from its parts. */
std::string env_block_build(const std::vector<std::pair<std::string, std::string>>& vars,
                            const std::string& program, const std::vector<std::string>& args,
                            size_t* cmd_offset) {
    std::string tail;
    tail += program;
    tail += '\0';
    size_t cmd_in_tail = tail.size();
    tail += program;
    tail += '\0';
    for (size_t i = 0; i < args.size(); i++) {
        if (i > 0)
            tail += ' ';
        tail += args[i];
    }
    tail += '\0';
    tail += '\0';
    std::string block;
    for (const auto& [name, value] : vars) {
        std::string entry = name + "=" + value;
        if (entry.find('\0') != std::string::npos)
            continue;
        if (block.size() + entry.size() + 2 + tail.size() > ENV_MAX)
            break;
        block += entry;
        block += '\0';
    }
    block += '\0';
    if (block.size() + tail.size() > ENV_MAX)
        tail.resize(ENV_MAX - block.size());
    if (cmd_offset != nullptr)
        *cmd_offset = block.size() + cmd_in_tail;
    return block + tail;
}

/* The environment segment of this process, built at first use. */
SEL env_selector(USHORT* cmd_offset) {
    /* A machine put in place by machine_use has an environment of its own. */
    if (env_sel != 0 && env_generation != os2::machine_generation())
        env_reset();
    if (env_sel == 0) {
        const char* program = std::getenv("OS2_PROGRAM");
        size_t cmd = 0;
        std::string block =
            env_block_build(env_machine_vars(), program ? program : "", env_host_args(), &cmd);
        SEL sel = sel_create(block.size());
        if (sel == 0)
            return 0;
        std::memcpy(os2_selector_address(sel), block.data(), block.size());
        env_sel = sel;
        env_cmd = static_cast<USHORT>(cmd);
        env_generation = os2::machine_generation();
    }
    if (cmd_offset != nullptr)
        *cmd_offset = env_cmd;
    return env_sel;
}

/* Drops the block so the next use builds it again. */
void env_reset() {
    if (env_sel != 0)
        sel_destroy(env_sel);
    env_sel = 0;
    env_cmd = 0;
}

/* The value of a variable in the block (names without regard to case), or null. */
const char* env_lookup(const char* name) {
    SEL sel = env_selector(nullptr);
    if (sel == 0 || name == nullptr || *name == '\0')
        return nullptr;
    const char* p = static_cast<const char*>(os2_selector_address(sel));
    const char* end = p + sel_size(sel);
    size_t len = std::strlen(name);
    while (p < end && *p != '\0') {
        size_t n = strnlen(p, static_cast<size_t>(end - p));
        if (n > len && p[len] == '=' && proc::same_text(std::string(p, len), name))
            return p + len + 1;
        p += n + 1;
    }
    return nullptr;
}

/* The process's environment segment and the offset of its command line. */
USHORT DosGetEnv(PSEL pselEnv, PUSHORT pusOffsetCmd) {
    USHORT rc;
    if (proc::fault("DosGetEnv", nullptr, &rc))
        return proc::done("DosGetEnv", "", rc);
    if (pselEnv == nullptr || pusOffsetCmd == nullptr)
        return proc::done("DosGetEnv", "", ERROR_INVALID_PARAMETER);
    USHORT cmd = 0;
    SEL sel = env_selector(&cmd);
    if (sel == 0)
        return proc::done("DosGetEnv", "", ERROR_NOT_ENOUGH_MEMORY);
    *pselEnv = sel;
    *pusOffsetCmd = cmd;
    return proc::done("DosGetEnv", proc::format("-> 0x%04x %u", sel, cmd), NO_ERROR);
}

/* Finds a variable of the environment; *ppszResult points at its value in the block. */
USHORT DosScanEnv(PCSZ pszVarName, PSZ* ppszResult) {
    std::string args = proc::quote(pszVarName);
    USHORT rc;
    if (proc::fault("DosScanEnv", nullptr, &rc))
        return proc::done("DosScanEnv", args, rc);
    if (ppszResult == nullptr)
        return proc::done("DosScanEnv", args, ERROR_INVALID_PARAMETER);
    const char* value = env_lookup(pszVarName);
    if (value == nullptr)
        return proc::done("DosScanEnv", args, ERROR_ENVVAR_NOT_FOUND);
    *ppszResult = const_cast<PSZ>(value);
    return proc::done("DosScanEnv", args + " -> " + proc::quote(value), NO_ERROR);
}
