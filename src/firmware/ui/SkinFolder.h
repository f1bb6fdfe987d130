#pragma once
// Which skin the firmware window loads: "Skin/CHS" when the first preferred language (the
// process's list, else the user's) begins with "zh-" in any case, else "Skin/ENG".
#include <string>
#include <vector>

std::string SkinFolderForLanguages(const std::vector<std::string>& processLanguages,
                                   const std::vector<std::string>& userLanguages);
// The layout file inside a skin folder.
inline constexpr const char* kDownloadSkinFile = "Download/Download_FW.xml";
