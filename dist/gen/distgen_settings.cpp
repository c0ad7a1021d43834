/*
 * The products' prepared settings files: a plain sequence of typed items
 * (16-bit type, 16-bit length, data). Each file carries the counters the
 * installer updates (types 4 and 7), the error-message file list (type 19
 * and its type-20 items), the environment lists (types 21 and 22) with the
 * four directory entries and "startup", the country items 31 and 32, then
 * the product records and the application entries of its products, in the
 * form the installer itself writes them when a product joins a file.
 */
#include "distgen.h"

namespace {

using Bytes = std::vector<uint8_t>;

/* Appends one item. */
void item(Bytes& f, uint16_t type, const Bytes& data) {
    distgen_u16(f, type);
    distgen_u16(f, (uint32_t)data.size());
    f.insert(f.end(), data.begin(), data.end());
}

Bytes str(const std::string& s) {
    Bytes b;
    distgen_str(b, s);
    return b;
}

Bytes u16s(std::initializer_list<uint32_t> values) {
    Bytes b;
    for (uint32_t v : values)
        distgen_u16(b, v);
    return b;
}

/* A list of NUL-terminated strings; empty list: no bytes. */
Bytes list(std::initializer_list<const char*> parts) {
    Bytes b;
    for (const char* p : parts)
        distgen_str(b, p);
    return b;
}

/* A type-20 item: 10, message file, module, NUL-padded to 32 bytes each. */
Bytes message_file(const std::string& file, const std::string& module) {
    Bytes b(65, 0);
    b[0] = 10;
    for (size_t i = 0; i < file.size() && i < 31; i++)
        b[1 + i] = (uint8_t)file[i];
    for (size_t i = 0; i < module.size() && i < 31; i++)
        b[33 + i] = (uint8_t)module[i];
    return b;
}

/* The 13 items of an application entry. */
void application(Bytes& f, const char* tag, uint16_t main, const char* name, const char* module,
                 const char* shortname, const char* ext, const char* desc, const char* keyword,
                 const char* style, const Bytes& exts, const Bytes& descs, uint16_t flag39) {
    item(f, 8, {});
    item(f, 9, Bytes(tag, tag + 4));
    item(f, 12, u16s({main}));
    item(f, 13, str(name));
    item(f, 14, str(module));
    item(f, 15, str(shortname));
    item(f, 17, str(ext));
    item(f, 24, str(desc));
    item(f, 30, str(keyword));
    item(f, 33, str(style));
    item(f, 10, exts);
    item(f, 25, descs);
    Bytes b39 = u16s({flag39, flag39});
    b39.resize(12, 0);
    item(f, 39, b39);
}

void kryx_record(Bytes& f) {
    item(f, 3, {});
    item(f, 5, str("Vorla Kryx"));
    item(f, 6, Bytes{'K', 'R', 'Y', 'X'});
    item(f, 34, str("kryx.v20"));
    item(f, 35, u16s({10}));
    item(f, 36, u16s({6, 8, 2, 3, 4, 5, 7, 9, 1, 10}));
}

void vtl_record(Bytes& f) {
    item(f, 3, {});
    item(f, 5, str("Vistrel Graphics"));
    item(f, 6, Bytes{'Z', 'L', 'K', 'N'});
    item(f, 34, str("vtl.v20"));
    item(f, 35, u16s({6}));
    item(f, 36, u16s({10, 8, 2, 3, 4, 5}));
}

void kryx_apps(Bytes& f) {
    application(f, "KRYX", 1, "Worksheet", "kv2waf", "Sheet", "qb2", "Kryx/G (.QB2)", "autokryx",
                "", list({"qb1", "qbs", "qc1", "qc3", "qr1"}),
                list({"Kryx/G (.QB1)", "Kryx/1a (.QBS)", "Kryx/2 (.QC1)", "Kryx/3 (.QC3)",
                      "Orvane (.QR1)"}),
                1);
    application(f, "NOTE", 0, "Note", "KV2note", "note", "not", "", "", "", {}, {}, 0);
    application(f, "FPIC", 0, "File2Picture", "", "", "cgm", "ANSI (.CGM)", "", "", {}, {}, 0);
    application(f, "SLVR", 0, "Solver", "kv2solv", "Solver", "slv", "", "", "", {}, {}, 0);
    application(f, "BSLV", 0, "Backsolver", "kv2solv", "Bsolve", "gra", "", "", "", {}, {}, 0);
}

void vtl_apps(Bytes& f) {
    application(f, "ZLKN", 1, "Presentation", "kv2vtl", "PRES", "PRS", "Presentatn(PRS)", "",
                "default", list({"MAS", "SYM"}), list({"Master set(MAS)", "Symbol lib(SYM)"}), 0);
}

} // namespace

/* The prepared settings file of "kryx", "vtl" or "both". */
std::vector<uint8_t> distgen_settings(const std::string& which) {
    bool kryx = which != "vtl", vtl = which != "kryx";
    std::string dir = kryx ? "C:\\KRYX\\" : "C:\\VTL\\";
    Bytes f;
    item(f, 18, Bytes{0x00, 0x00, 0x02, 0x00});
    item(f, 4, u16s({(uint32_t)(kryx + vtl)}));
    item(f, 7, u16s({kryx ? (vtl ? 11u : 10u) : 1u}));
    item(f, 19, u16s({(uint32_t)(1 + kryx + vtl)}));
    item(f, 20, message_file("kv2err.msg", "kv2core"));
    if (kryx)
        item(f, 20, message_file("kryxerr.msg", "kv2waf"));
    if (vtl)
        item(f, 20, message_file("zlkerr.msg", "kv2vtl"));
    std::vector<std::pair<std::string, std::string>> env = {
        {"vorlaworkdir", dir + "WORK"},
        {"vorlatemplate", dir + "TEMPLATE"},
        {"vorlabackup", dir + "BACKUP"},
        {"vorlatemp", dir + "TEMP"},
        {"startup", kryx ? "Worksheet" : "Presentation"},
    };
    if (vtl) {
        env.push_back({"graphentry", "kv2gent"});
        env.push_back({"Zelkan_Defs", "2101000000000000"});
    }
    Bytes names, values;
    for (auto& [n, v] : env) {
        distgen_str(names, n);
        distgen_str(values, v);
    }
    names.push_back(0);
    values.push_back(0);
    item(f, 21, names);
    item(f, 22, values);
    item(f, 31, u16s({1, 850}));
    item(f, 32, Bytes{'$', 0, 0, 0, ',', 0, '.', 0, '/', 0, ':', 0, 0, 2, 0, 0, 0, 0, 0, 0});
    if (kryx)
        kryx_record(f);
    if (vtl)
        vtl_record(f);
    if (kryx)
        kryx_apps(f);
    if (vtl)
        vtl_apps(f);
    return f;
}
