// The graphics layer's own PDF writer: recorded pages straight to PDF 1.7, with text as runs of
// glyphs of fonts embedded as subsets.
#pragma once

#include <string>

#include "PageOutput.h"

namespace vela::graphics_detail {

// Writes the pages as one PDF file at Path (created or truncated). Each page is the size of its
// paper; drawing follows the raster replay's geometry at the page's own resolution. Text is
// drawn with the glyphs and positions of the layout that measured it, each font embedded once
// as a subset (CID-keyed, with a ToUnicode map so the text can be extracted). Content streams
// are compressed on a second thread while the next page is made. EOutputError when the file
// cannot be written (naming the file Name); Path may then hold part of a file (callers write to a temporary).
void WritePdf(TPageSpan Pages, const std::string& Path, const std::string& Name, const TPdfOptions& Options);

}  // namespace vela::graphics_detail
