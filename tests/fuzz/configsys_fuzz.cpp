/*
 * libFuzzer target for the line reader and the statement tests: each
 * input becomes CONFIG.SYS on drive C: of a scratch machine, is read into
 * the line table and judged; the lines of the judged statements are
 * replaced (the LIBPATH line merged) and the table is written out and
 * read back. Every line must be what the bytes hold between line ends
 * (CR LF, lone CR, LF; every Ctrl-Z dropped), and every line
 * not replaced must come back byte for byte.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fuzz_machine.h"
#include "config/configsys.h"
#include "config/lines.h"
#include "memory.h"
#include "screen/catalogue.h"
#include "state.h"

namespace {

std::string fuzz_drive; /* host folder of drive C: */

/* The lines the bytes hold, split as the reader is meant to. */
std::vector<std::string> split_lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string cur;
    bool started = false;
    for (size_t i = 0; i < size; i++) {
        char c = (char)data[i];
        if (c == 26)
            continue; /* Ctrl-Z, an end mark or padding, is never text */
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
                i++;
            lines.push_back(cur);
            cur.clear();
            started = false;
        } else {
            cur += c;
            started = true;
        }
    }
    if (started)
        lines.push_back(cur);
    return lines;
}

std::vector<std::string> table_lines(const LineTable& t) {
    std::vector<std::string> out;
    for (USHORT i = 0; i < t.Count; i++)
        out.emplace_back(t.Text[i], t.Length[i]);
    return out;
}

void fuzz_put(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen((fuzz_drive + "/" + name).c_str(), "wb");
    if (f == nullptr || (size > 0 && fwrite(data, 1, size, f) != size))
        abort();
    fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string dir = make_temp_dir("configsys-fuzz");
    fuzz_machine(dir, 104857600);
    fuzz_drive = dir + "/drives/C";
    mkdir((fuzz_drive + "/OS2").c_str(), 0755);
    fuzz_put("OS2/KEYBOARD.DCP", (const uint8_t*)"x", 1);
    if (load_catalogue(cb.InsInt, INSINT_COUNT, "INSINT.MSG") != 0)
        abort();
    snprintf(cb.TargetDrive, sizeof cb.TargetDrive, "C:");
    snprintf(cb.ProgramDir, sizeof cb.ProgramDir, "KRYX");
    snprintf(cb.SourceDrive, sizeof cb.SourceDrive, "S:");
    snprintf(cb.AdapterName, sizeof cb.AdapterName, "VGA");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_put("CONFIG.SYS", data, size);
    std::vector<std::string> want = split_lines(data, size);
    LineTable table{};
    if (read_lines("C:\\CONFIG.SYS", &table) != 0)
        abort();
    if (table_lines(table) != want)
        abort();

    /* Judge as a standard and as a node installation; replace what was judged. */
    ConfigTexts texts{};
    snprintf(texts.ProgramDir, sizeof texts.ProgramDir, "C:\\KRYX");
    snprintf(texts.PersonalDir, sizeof texts.PersonalDir, "C:\\KRYX");
    snprintf(texts.KbdPath, sizeof texts.KbdPath, "C:\\OS2\\KEYBOARD.DCP");
    snprintf(texts.ScrPath, sizeof texts.ScrPath, "C:\\OS2\\VIOTBL.DCP");
    cb.InstallType = size > 0 && (data[0] & 1) ? 8 : 1;
    SHORT index[STATEMENT_COUNT];
    USHORT flags = 0;
    check_statements(&table, index, &flags, &texts);
    /* Each statement ends with exactly one of its two bits. */
    const USHORT pairs[][2] = {{LIBPATH_NEEDED, LIBPATH_OK},  {IOPL_NEEDED, IOPL_OK},
                               {THREADS_NEEDED, THREADS_OK},  {CODEPAGE_NEEDED, CODEPAGE_OK},
                               {KBD_NEEDED, KBD_OK},          {SCR_NEEDED, SCR_OK},
                               {PERSONAL_NEEDED, PERSONAL_OK}};
    for (USHORT s = 0; s < STATEMENT_COUNT; s++) {
        bool needed = (flags & pairs[s][0]) != 0, ok = (flags & pairs[s][1]) != 0;
        bool judged = s != ST_PERSONAL || cb.InstallType == 8;
        if (judged ? needed == ok : needed || ok)
            abort();
    }
    for (USHORT s = 0; s < STATEMENT_COUNT; s++) {
        if (index[s] < 0)
            continue;
        if (index[s] >= (SHORT)table.Count)
            abort();
        if (s == ST_LIBPATH) {
            char* merged = nullptr;
            if (merge_libpath(table.Text[index[s]], texts.ProgramDir, &merged) == 0) {
                if (strstr(merged, texts.ProgramDir) == nullptr)
                    abort();
                want[index[s]] = merged;
                lines_replace(&table, (USHORT)index[s], merged);
                release(&merged);
            }
        } else {
            want[index[s]] = "REPLACED";
            lines_replace(&table, (USHORT)index[s], "REPLACED");
        }
    }

    HFILE h = 0;
    USHORT action = 0;
    if (DosOpen("C:\\OUT.SYS", &h, &action, 0, 0, 0x12, 0x21, 0) != 0)
        abort();
    if (write_lines(h, nullptr, 0, &table, "C:\\OUT.SYS") != 0)
        abort();
    DosClose(h);
    lines_free(&table);
    if (read_lines("C:\\OUT.SYS", &table) != 0 || table_lines(table) != want)
        abort();
    lines_free(&table);
    return 0;
}
