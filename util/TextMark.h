// Marks a text for the catalogue where it is only looked up later, as in
// tables of names (xgettext reads the marks; the code sees the plain text).
// Apart from the lookup, so that libraries without the toolkit can mark.
#pragma once

#define TEXT_MARK(msgid) msgid
