#pragma once

#include <QStringList>
#include <QtGlobal>
#include <algorithm>

// What the video benchmarks share: GStreamer as the media backend, offscreen when there is no
// display (call before the application is made), and integer options ("--runs 5").
inline void use_video_bench_defaults()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The number after `name`, at least `least`; `fallback` when the option is not given.
inline int int_option(const QStringList& args, const QString& name, int fallback, int least)
{
    const qsizetype i = args.indexOf(name);
    return i > 0 && i + 1 < args.size() ? std::max(least, args[i + 1].toInt()) : fallback;
}
