# Orchestrates install, build, run and test. The README's two commands are `make run` and `make test`.
.PHONY: deps web cpp build run test unit e2e windows

deps:
	scripts/install-deps

web: deps
	npm run build

cpp: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j2

build: web cpp

run: build
	scripts/run-app

test: build
	scripts/test-all

# Windows: the host and the installer (build-windows/VELMOR-Kadro-Pro-Setup.exe),
# cross-built with mingw-w64. The resource generator runs here, so it comes from build/.
windows: web
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j2 --target generer_ressources
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DVELMOR_GENERATEUR_RESSOURCES=$(CURDIR)/build/src/ressources/generer_ressources >/dev/null
	cmake --build build-windows -j2
