# The two commands of the project: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test setup

setup:
	@bash scripts/setup

run: setup
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKES_BUILD_TESTS=OFF
	cmake --build build -j $(JOBS)
	./build/kestrela

test: setup
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
