/*
 * Chooses between two skin folders by the first preferred language alone.
 */
#include "SkinFolder.h"

#include <cctype>

std::string SkinFolderForLanguages(const std::vector<std::string>& processLanguages,
                                   const std::vector<std::string>& userLanguages) {
    const std::vector<std::string>& list = processLanguages.empty() ? userLanguages : processLanguages;
    const std::string first = list.empty() ? std::string() : list.front();
    // The size test protects the three indexes. "ZH-tw" gives the Chinese skin; "zh" alone, or no
    // language at all, gives the English one.
    const bool chinese = first.size() >= 3 && std::tolower(static_cast<unsigned char>(first[0])) == 'z' &&
                         std::tolower(static_cast<unsigned char>(first[1])) == 'h' && first[2] == '-';
    return chinese ? "Skin/CHS" : "Skin/ENG";
}
