#pragma once
// The viewer's version as its windows and its command line show it.
#include "tamtools_version.h"

namespace quenview {

// The About box's line, the major and minor version only.
inline constexpr char kAboutVersionText[] = "Quenview Version " TAM_VERSION_SHORT_TEXT;
// The main dialog's title.
inline constexpr char kMainCaptionText[] = "Quenview - v" TAM_VERSION_TEXT;
// What --version prints: the About box's line and the file version.
inline constexpr char kVersionLine[] = "Quenview Version " TAM_VERSION_SHORT_TEXT " (" TAM_VERSION_TEXT ")";

}  // namespace quenview
