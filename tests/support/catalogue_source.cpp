/* The catalogue sources for the tests (catalogue_source.h). */
#include "catalogue_source.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "msgc_source.h"
#include "screen/catalogue.h"

// Parses one message source with the build's reader, puts each stored text through the loader's
// post-processing and returns the results keyed by their position, counted from 0.
std::map<int, std::string> read_catalogue_source(const std::string& name) {
    std::string file = std::string(MESSAGES_DIR) + "/" + name + ".txt";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> stored;
    std::string err;
    std::map<int, std::string> texts;
    if (!in || !msgc_parse(file, text.str(), stored, err))
        return texts;
    for (size_t n = 0; n < stored.size(); n++) {
        // The post-processing edits a C string in place, so it gets a writable copy with its own
        // terminator.
        std::vector<char> buf(stored[n].begin(), stored[n].end());
        buf.push_back('\0');
        catalogue_postprocess(buf.data());
        texts[(int)n] = buf.data();
    }
    return texts;
}
