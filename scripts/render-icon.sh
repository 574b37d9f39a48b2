#!/usr/bin/env bash
# Renders the program's window icon, resources/pinwork.svg, into the PNG sizes the program
# carries (resources/pinwork-N.png), so that setting the window icon at start needs neither
# the SVG icon-engine plug-in nor Qt's SVG library. The SVG stays the source, and is what the
# desktop entry and the package install. Run it after changing the SVG, and commit the PNGs.
#
# Usage: scripts/render-icon.sh
# Needs CMake, a C++ compiler, the Qt 6 Gui development files and the SVG icon plug-in
# (libqt6svg6), as a build of pinwork does.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(render_icon CXX)
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_executable(render_icon render_icon.cpp)
target_compile_features(render_icon PRIVATE cxx_std_20)
target_link_libraries(render_icon PRIVATE Qt6::Gui)
CMAKE

cat > "$work/render_icon.cpp" <<'CPP'
// render_icon SVG OUTDIR SIZE...: writes OUTDIR/pinwork-SIZE.png for each SIZE, drawn by the
// SVG icon engine exactly as a window icon made from the SVG would be.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc < 4) return 2;
    const QIcon icon(QString::fromLocal8Bit(argv[1]));
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        if (image.size() != QSize(size, size)) return 1;
        const QString out =
            QStringLiteral("%1/pinwork-%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (!image.save(out, "PNG", 9)) return 1;
        std::printf("wrote %s\n", out.toLocal8Bit().constData());
    }
    return 0;
}
CPP

cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release > "$work/cmake.log" ||
    { cat "$work/cmake.log"; exit 1; }
cmake --build "$work/build" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
QT_QPA_PLATFORM=offscreen "$work/build/render_icon" "$root/resources/pinwork.svg" \
    "$root/resources" 16 24 32 48 64 128 256
