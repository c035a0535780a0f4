# Orchestrates install, build, run and test. The README's two commands are `make run` and `make test`.
.PHONY: deps web cpp build run test unit e2e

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
