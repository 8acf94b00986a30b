#!/usr/bin/env python3
"""Installs the engine into a temporary prefix as a host developer would,
checks what was installed, builds the example host against it twice (one
pkg-config line, and CMake's find_package) and runs each build on a page.

Usage: host_install_test.py BUILD_DIR SOURCE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

FIXTURE = ("<!DOCTYPE html><title>Installed host</title>"
           "<body style='background: rgb(0, 128, 255); margin: 0'></body>")


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode:
        raise SystemExit("%s failed (%d):\n%s%s" % (" ".join(command), result.returncode,
                                                    result.stdout, result.stderr))
    return result


def check(condition, message):
    if not condition:
        raise SystemExit(message)


def main(build, source):
    work = tempfile.mkdtemp(prefix="vexa-install-")
    try:
        prefix = os.path.join(work, "prefix")
        run(["cmake", "--install", build, "--prefix", prefix])
        include = os.path.join(prefix, "include", "vexa")
        headers = sorted(os.listdir(include))
        check("WebContainer.h" in headers and "HostWrapper.h" in headers, headers)
        for name in headers:
            with open(os.path.join(include, name)) as header:
                check("Impl" not in header.read(), "%s names engine internals" % name)
        library = os.path.join(prefix, "lib", "libvexa.so")
        dynamic = run(["readelf", "-d", library]).stdout
        check("(SONAME)" in dynamic, dynamic)
        check(os.path.realpath(build) not in dynamic, "a run path into the build tree:\n" + dynamic)
        # The library goes without its debug information, which a build
        # with it installs as a file of its own that the library links to.
        sections = run(["readelf", "-S", library]).stdout
        check(".debug_info" not in sections, "the installed library carries debug information")
        built_sections = run(["readelf", "-S", os.path.join(build, "src", "libvexa.so")]).stdout
        if ".debug_info" in built_sections:
            real_name = os.path.basename(os.path.realpath(library))
            debug_file = os.path.join(prefix, "lib", ".debug", real_name + ".debug")
            check(".debug_info" in run(["readelf", "-S", debug_file]).stdout, debug_file)
            link = subprocess.run(["objcopy", "--dump-section", ".gnu_debuglink=/dev/stdout", library, "/dev/null"],
                                  capture_output=True).stdout
            check((real_name + ".debug").encode() in link, "no debug link in the installed library")

        example = os.path.join(source, "examples", "host-buffer")
        environment = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "vexa"], env=environment).stdout.split()
        check(not any(source in flag for flag in flags), flags)
        by_pkg_config = os.path.join(work, "host-pkg-config")
        run(["c++", "-std=c++17", os.path.join(example, "host.cpp"), "-o", by_pkg_config] + flags)
        cmake_build = os.path.join(work, "cmake-build")
        run(["cmake", "-G", "Ninja", "-S", example, "-B", cmake_build, "-DCMAKE_PREFIX_PATH=" + prefix])
        run(["cmake", "--build", cmake_build])
        by_cmake = os.path.join(cmake_build, "host-buffer")

        page = os.path.join(work, "page.html")
        with open(page, "w") as out:
            out.write(FIXTURE)
        pixel_reader = os.path.join(source, "tools", "png-pixel.py")
        quiet = {key: value for key, value in environment.items() if key != "VEXA_LOG_PRIORITY"}
        quiet["LD_LIBRARY_PATH"] = os.path.join(prefix, "lib")
        def data_directories():
            return {name for name in os.listdir("/tmp") if name.startswith("host-buffer-")}
        for host in (by_pkg_config, by_cmake):
            picture = host + ".png"
            before = data_directories()
            result = run([host, page, picture, "document.title"], env=quiet)
            check(data_directories() <= before, "%s left its data directory behind" % host)
            check(result.stdout == "Installed host\n", "%s printed %r" % (host, result.stdout))
            # A host that sets nothing sees warnings and errors only.
            check(not any(line.startswith("I/") for line in result.stderr.splitlines()),
                  result.stderr)
            pixel = run([sys.executable, pixel_reader, picture, "160,120"]).stdout.split()
            check(pixel[1:] == ["0", "128", "255", "255"], "%s painted %s" % (host, pixel))
        verbose = dict(quiet, VEXA_LOG_PRIORITY="verbose")
        result = run([by_cmake, page, os.path.join(work, "verbose.png")], env=verbose)
        check(any(line.startswith("I/") for line in result.stderr.splitlines()),
              "no information line at VEXA_LOG_PRIORITY=verbose:\n" + result.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
