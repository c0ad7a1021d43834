/*
 * The packer of the distribution set's compressed files: turns bytes into
 * the variable-width LZW code stream that the installer's expander reads
 * (9- to 12-bit codes, least significant bit first, clear code 256, end
 * code 257, dictionary codes 258-4095). mkdisks and the lzw tool use it;
 * the installer itself contains no packer.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

/*
 * A packer fed in pieces: the same code stream for the same bytes however
 * they are cut, in memory of a fixed size (the dictionary's hash table)
 * besides the output the caller takes away between pieces.
 */
class LzwPacker {
  public:
    LzwPacker();
    ~LzwPacker();
    LzwPacker(const LzwPacker&) = delete;
    LzwPacker& operator=(const LzwPacker&) = delete;

    /* Packs `size` more bytes, appending the bytes of the codes completed to `out`. */
    void feed(const unsigned char* data, size_t size, std::vector<unsigned char>& out);
    /* Ends the stream: appends the last codes, the end code and the last partial byte. */
    void finish(std::vector<unsigned char>& out);

  private:
    struct State;
    std::unique_ptr<State> state;
};

/*
 * The code stream for `size` bytes at `data` (the stored file without its
 * leading name byte). It starts with the clear code, so its first byte is
 * 0x00, and ends with the end code. An empty input gives the clear code
 * followed by the end code, which the expander turns back into nothing.
 */
std::vector<unsigned char> lzw_pack_stream(const unsigned char* data, size_t size);
