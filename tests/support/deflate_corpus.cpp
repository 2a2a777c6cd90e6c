#include "tests/support/deflate_corpus.h"

#include <random>
#include <string>

namespace qv::test {

std::vector<uint8_t> deflate_corpus(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data;
    const std::string words[] = {"vehicle ", "level ", "target ", "building ", "0123456789", "\n", "RDU "};
    while (data.size() < size) {
        switch (random() % 4) {
            case 0:
                for (int i = 0; i < 20; ++i) {
                    const std::string& w = words[random() % 7];
                    data.insert(data.end(), w.begin(), w.end());
                }
                break;
            case 1:
                for (int i = 0; i < 300; ++i) data.push_back(static_cast<uint8_t>(random()));
                break;
            case 2:
                if (data.size() > 40000) {
                    size_t from = data.size() - 1 - random() % 32768;
                    for (int i = 0; i < 400; ++i) data.push_back(data[from + i]);
                }
                break;
            default:
                data.insert(data.end(), 1 + random() % 300, static_cast<uint8_t>(random()));
        }
    }
    data.resize(size);
    return data;
}

}  // namespace qv::test
