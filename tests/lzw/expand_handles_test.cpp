/*
 * expand() on the OS/2 layer: stored files on a machine's drive expanded
 * through DosRead and DosWrite give the same bytes as the decoding core in
 * memory, in one read and one write per 8 KB; positioning, a full disk,
 * failing calls and bad streams give the documented codes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "expand/expand.h"
#include "host_files.h"
#include "lzw_pack.h"
#include "lzw_test_util.h"
#include "testing/layer_restart.h"

namespace {

namespace fsys = std::filesystem;

/* A machine with one fixed drive C: in a fresh folder, made this process's machine. */
struct Machine {
    std::string dir;

    // The default capacity is 64 MB. A test can pass a small one to run out of space, or fault
    // rules to make chosen calls fail.
    explicit Machine(uint64_t capacity = 64 << 20, const char* faults = nullptr) {
        dir = make_temp_dir();
        fsys::create_directories(dir + "/drives/C");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the layer is restarted.
        std::ofstream(dir + "/machine.toml")
            << "[system]\nversion = \"20.00\"\nboot = \"C\"\n\n"
            << "[drive.C]\nkind = \"fixed\"\nroot = \"drives/C\"\ncapacity = " << capacity
            << "\ncluster = 512\n";
        // Without rules the variable is removed, so those of an earlier machine in the same
        // process do not carry over.
        if (faults)
            setenv("OS2_FAULTS", faults, 1);
        else
            unsetenv("OS2_FAULTS");
        std::string trace = dir + "/trace.txt";
        setenv("OS2_TRACE", trace.c_str(), 1);
        setenv("OS2_MACHINE", dir.c_str(), 1);
        // The restart comes last, because the description, the rules, the trace path and the
        // machine folder must all be in place when the layer starts afresh.
        os2::layer_restart();
    }
    ~Machine() { remove_tree(dir); }

    std::string host(const std::string& name) const { return dir + "/drives/C/" + name; }

    void put(const std::string& name, const std::vector<unsigned char>& data) const {
        std::ofstream f(host(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()),
                static_cast<std::streamsize>(data.size()));
    }

    std::vector<unsigned char> get(const std::string& name) const {
        // A file that cannot be opened gives an empty vector, just like an empty file.
        std::ifstream f(host(name), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    }

    /* Lines of the call trace that start with `call`. */
    int traced(const std::string& call) const {
        // The trace is read from the start on each call, so the count covers the machine's whole
        // life. Callers that want one step take the difference of two counts.
        std::ifstream f(dir + "/trace.txt");
        std::string line;
        int n = 0;
        while (std::getline(f, line))
            if (line.rfind(call, 0) == 0)
                n++;
        return n;
    }
};

/* The stored form: name byte, then the code stream. */
std::vector<unsigned char> stored(const std::vector<unsigned char>& data, unsigned char byte) {
    // The name byte comes first and is not part of the code stream, which is why the in-memory
    // comparison starts at the second byte.
    std::vector<unsigned char> s{byte};
    std::vector<unsigned char> stream = lzw_pack_stream(data.data(), data.size());
    s.insert(s.end(), stream.begin(), stream.end());
    return s;
}

/* Opens the stored file and a new target, expands, closes both; returns expand's code. */
USHORT expand_files(const char* source, const char* target, bool move_to_end = false) {
    HFILE src = 0, dst = 0;
    USHORT action = 0;
    USHORT rc = DosOpen(source, &src, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, 0);
    EXPECT_EQ(rc, NO_ERROR) << source;
    // The target is created or replaced, so a loop can use one name again without keeping bytes of
    // the previous case.
    rc = DosOpen(target, &dst, &action, 0, FILE_NORMAL,
                 OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                 OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, 0);
    EXPECT_EQ(rc, NO_ERROR) << target;
    // Moving to the end first would leave nothing to read, so a correct result proves that expand
    // sets the position itself.
    if (move_to_end) {
        ULONG pos = 0;
        EXPECT_EQ(DosChgFilePtr(src, 0, FILE_END, &pos), NO_ERROR);
    }
    rc = expand(src, dst);
    // Both files are closed before the return, so the caller can read the target from the host
    // side. The codes of the two closes are not looked at.
    DosClose(src);
    DosClose(dst);
    return rc;
}

TEST(ExpandHandles, SameBytesAsTheCoreInOneReadAndWritePerWindow) {
    Machine m;
    // 8192 bytes fill one 8 KB window exactly and 8193 go one byte over, so the two cases sit on
    // either side of the boundary. The empty case checks that no data at all still gives a good
    // result.
    struct Case {
        const char* name;
        std::vector<unsigned char> data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {'k'}},
        {"8192 bytes", random_bytes(8192, 2)},
        {"8193 bytes", random_bytes(8193, 3)},
        {"text", bytes_of(std::string(200000, 'x') + "end of the text")},
        {"random", random_bytes(100000, 4)},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> file = stored(c.data, 0x01);
        m.put("DATA.V!0", file);
        // All cases share one machine and its growing trace, so the counts are taken before the
        // call and subtracted afterwards.
        int reads = m.traced("DosRead"), writes = m.traced("DosWrite");
        ASSERT_EQ(expand_files("C:\\DATA.V!0", "C:\\DATA.V20"), NO_ERROR) << c.name;
        EXPECT_EQ(m.get("DATA.V20"), c.data) << c.name;

        MemoryRun core;
        core.stream.assign(file.begin() + 1, file.end());
        ASSERT_EQ(core.run(), NO_ERROR);
        EXPECT_EQ(m.get("DATA.V20"), core.output) << c.name;
        // The counts must match the core's exactly, so handling the name byte may not cost a read
        // of its own.
        EXPECT_EQ(m.traced("DosRead") - reads, core.reads) << c.name;
        EXPECT_EQ(m.traced("DosWrite") - writes, static_cast<int>(core.write_sizes.size()))
            << c.name;
    }
}

TEST(ExpandHandles, PositionsTheSourceItself) {
    Machine m;
    std::vector<unsigned char> data = random_bytes(30000, 8);
    m.put("A.P!L", stored(data, 'A'));
    EXPECT_EQ(expand_files("C:\\A.P!L", "C:\\A.PAL", true), NO_ERROR);
    EXPECT_EQ(m.get("A.PAL"), data);
    /* A second call reuses the buffers and starts afresh. */
    int allocations = m.traced("DosAllocSeg");
    EXPECT_LE(allocations, 3);
    // Four bytes after 30000 would show anything left over from the first run. The unchanged
    // allocation count shows that no new segments were taken.
    std::vector<unsigned char> other = bytes_of("aaaa");
    m.put("B.P!L", stored(other, 'A'));
    EXPECT_EQ(expand_files("C:\\B.P!L", "C:\\B.PAL"), NO_ERROR);
    EXPECT_EQ(m.get("B.PAL"), other);
    EXPECT_EQ(m.traced("DosAllocSeg"), allocations);
}

TEST(ExpandHandles, BadStreamGives13AndWritesNothing) {
    Machine m;
    m.put("BAD.EX!", {'E', 0x01, 0x02, 0x03});
    EXPECT_EQ(expand_files("C:\\BAD.EX!", "C:\\BAD.EXE"), ERROR_INVALID_DATA);
    // Opening the target has already created it, so the file is expected to be there with no bytes
    // in it.
    EXPECT_TRUE(m.get("BAD.EXE").empty());
    std::vector<unsigned char> cut = stored(random_bytes(20000, 5), 'E');
    // Half of a valid stream ends before its data does. Only the code is checked here, not what
    // was written before the cut.
    cut.resize(cut.size() / 2);
    m.put("CUT.EX!", cut);
    EXPECT_EQ(expand_files("C:\\CUT.EX!", "C:\\CUT.EXE"), ERROR_INVALID_DATA);
}

TEST(ExpandHandles, FullDiskGives112) {
    // The drive holds 131072 bytes. Random data hardly shrinks, so the stored source leaves no
    // room for another 120000 bytes of output.
    Machine m(128 * 1024);
    std::vector<unsigned char> data = random_bytes(120000, 6);
    m.put("BIG.V!0", stored(data, '2'));
    EXPECT_EQ(expand_files("C:\\BIG.V!0", "C:\\BIG.V20"), ERROR_DISK_FULL);
}

TEST(ExpandHandles, FailingCallsGiveTheirCodes) {
    // Each rule is bound to one file by the part after @, so the three do not disturb each other:
    // the second read of R.V!0 gives 30, the first write to W.V20 gives 29 and the first
    // positioning in S.V!0 gives 25.
    Machine m(64 << 20,
              "DosRead@C:\\R.V!0:2=30,DosWrite@C:\\W.V20:1=29,DosChgFilePtr@C:\\S.V!0:1=25");
    // 50000 random bytes take more than one 8 KB read, so the second read that the first rule
    // waits for does happen.
    std::vector<unsigned char> file = stored(random_bytes(50000, 7), '2');
    m.put("R.V!0", file);
    m.put("W.V!0", file);
    m.put("S.V!0", file);
    EXPECT_EQ(expand_files("C:\\R.V!0", "C:\\R.V20"), ERROR_READ_FAULT);
    EXPECT_EQ(expand_files("C:\\W.V!0", "C:\\W.V20"), ERROR_WRITE_FAULT);
    EXPECT_EQ(expand_files("C:\\S.V!0", "C:\\S.V20"), ERROR_SEEK);
}

} // namespace
