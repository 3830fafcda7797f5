// The messages a display routine hands its window: each text once.
#pragma once

#include <QString>
#include <QStringList>

namespace display_data {

// Adds a message unless it is empty or already there, so that a failure met
// at every station of a line is told once.
inline void add_message(QStringList& messages, const QString& text) {
    if (!text.isEmpty() && !messages.contains(text)) messages << text;
}

// Adds each of `texts` as above.
inline void add_messages(QStringList& messages, const QStringList& texts) {
    for (const QString& text : texts) add_message(messages, text);
}

}  // namespace display_data
