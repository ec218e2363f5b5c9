#pragma once

class QTextDocument;

// Frees text documents on a thread of its own. A page of years of batches
// takes a fifth of a second to free, and the window would stand still for
// it each time the page is replaced.
namespace DocumentRelease {
// Takes the document (no longer shown, no parent needed) and frees it soon.
void release(QTextDocument *document);
} // namespace DocumentRelease
