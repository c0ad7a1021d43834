/*
 * A test program that prints what it sees on a machine, one "key=value"
 * line each: the interface variables, its arguments, the environment
 * block's program path and command line, the current directory. With a
 * first word naming an action it also exercises calls:
 *   calls   a few process calls and their return codes (fault rules)
 *   exit    an exit hook, then DosExit(EXIT_PROCESS, 7)
 *   return  an exit hook, then a normal return from main
 *   sigint  Ctrl+C ignored, then SIGINT raised at itself
 *   sighandler  Ctrl+C accepted with a handler, then SIGINT raised
 */
#include "os2.h"
#include "proc/exit_hooks.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void probe_hook() {
    std::printf("hook=ran\n");
}

void probe_handler(USHORT, USHORT num) {
    std::printf("handler=%u\n", num);
}

const char* probe_env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "(unset)";
}

} // namespace

int main(int argc, char** argv) {
    std::printf("machine=%s\n", probe_env("OS2_MACHINE"));
    std::printf("program=%s\n", probe_env("OS2_PROGRAM"));
    std::printf("cwd=%s\n", probe_env("OS2_CWD"));
    std::printf("argv0=%s\n", argv[0]);
    for (int i = 1; i < argc; i++)
        std::printf("arg=%s\n", argv[i]);
    SEL env = 0;
    USHORT cmd = 0;
    if (DosGetEnv(&env, &cmd) == NO_ERROR) {
        const char* p = static_cast<const char*>(MAKEP(env, 0));
        const char* q = p;
        while (*q != '\0')
            q += std::strlen(q) + 1;
        std::printf("block.program=%s\n", q + 1);
        std::printf("block.cmdline=%s|%s\n", p + cmd, p + cmd + std::strlen(p + cmd) + 1);
    }
    USHORT disk = 0;
    ULONG map = 0;
    BYTE dir[CCHMAXPATH] = {0};
    USHORT cb = sizeof dir;
    if (DosQCurDisk(&disk, &map) == NO_ERROR && DosQCurDir(0, dir, &cb) == NO_ERROR)
        std::printf("curdir=%c:\\%s\n", 'A' + disk - 1, reinterpret_cast<char*>(dir));
    const char* action = argc > 1 ? argv[1] : "";
    if (std::strcmp(action, "calls") == 0) {
        for (int i = 1; i <= 3; i++) {
            SEL sel = 0;
            std::printf("alloc%d=%u\n", i, DosAllocSeg(100, &sel, 0));
        }
        char fail[64] = "";
        HMODULE h = 0;
        USHORT rc = DosLoadModule(fail, sizeof fail, "KRYXCHK", &h);
        std::printf("load=%u fail=%s\n", rc, fail);
        std::printf("modhandle=%u\n", DosGetModHandle("KV2CORE", &h));
        SEL g = 0, l = 0;
        std::printf("infoseg=%u\n", DosGetInfoSeg(&g, &l));
    } else if (std::strcmp(action, "exit") == 0) {
        os2_add_exit_hook(probe_hook);
        std::fflush(stdout);
        DosExit(EXIT_PROCESS, 7);
    } else if (std::strcmp(action, "return") == 0) {
        os2_add_exit_hook(probe_hook);
        return 5;
    } else if (std::strcmp(action, "sigint") == 0) {
        PFNSIGHANDLER prev = nullptr;
        USHORT prev_action = 99;
        std::printf("set=%u\n",
                    DosSetSigHandler(nullptr, &prev, &prev_action, SIGA_IGNORE, SIG_CTRLC));
        std::printf("set=%u\n",
                    DosSetSigHandler(nullptr, &prev, &prev_action, SIGA_IGNORE, SIG_CTRLBREAK));
        std::fflush(stdout);
        raise(SIGINT);
        raise(SIGQUIT);
        std::printf("survived=1\n");
    } else if (std::strcmp(action, "sighandler") == 0) {
        std::printf("set=%u\n",
                    DosSetSigHandler(probe_handler, nullptr, nullptr, SIGA_ACCEPT, SIG_CTRLC));
        raise(SIGINT);
        PFNSIGHANDLER prev = nullptr;
        USHORT prev_action = 99;
        USHORT rc = DosSetSigHandler(nullptr, &prev, &prev_action, SIGA_KILL, SIG_CTRLC);
        std::printf("reset=%u prev=%s action=%u\n", rc, prev == probe_handler ? "handler" : "other",
                    prev_action);
        std::fflush(stdout);
        raise(SIGINT); /* the default again: the process ends */
        std::printf("survived=1\n");
    }
    return 0;
}
