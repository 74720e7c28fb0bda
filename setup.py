"""Builds the extension module tervalo._tervalo with the project's CMake for
the interpreter that runs this build, and hands it to setuptools, which
installs it with the pure-Python modules of python/tervalo/.

    pip install --no-build-isolation .

Nothing is downloaded: CMake, a C++ compiler and pybind11 come from the
system (Debian: cmake, g++, pybind11-dev).
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DTERVALO_BUILD_PYTHON=ON",
            "-DTERVALO_BUILD_TESTS=OFF",
            "-DTERVALO_BUILD_APP=ON",
            "-DTERVALO_BUILD_BENCH=OFF",
            "-DTERVALO_BUILD_WINDOWS=OFF",
            "-DTERVALO_BUILD_FMU=OFF",
        ]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(8, os.cpu_count() or 1)))
        subprocess.run(["cmake", "--build", str(build), "--target", "_tervalo", "-j", jobs], check=True)
        built = sorted((build / "python" / "tervalo").glob("_tervalo*.so"))
        if not built:
            raise RuntimeError(f"CMake built no extension module in {build / 'python' / 'tervalo'}")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    ext_modules=[CMakeExtension("tervalo._tervalo")],
    cmdclass={"build_ext": CMakeBuild},
    # Beside, not inside, the CMake build folders.
    options={"build": {"build_base": "build-python"}},
)
