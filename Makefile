# The two commands of the quick start: `make run` and `make test`. Both install what is
# missing (Debian and npm packages) and build first.
BUILD_DIR := build
JOBS := $(shell nproc)

# Compiler results are cached by content relative to the checkout, so a fresh clone in another
# folder on the same machine reuses them.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps build run test bench clean

all: build

# A missing or old Node stops make with its one line, before anything is installed. Expanded only
# when deps runs, so `make clean` needs no Node.
NODE_PROBLEM = $(shell bash tools/check-node.sh)

deps:
	$(if $(NODE_PROBLEM),$(error $(NODE_PROBLEM)))
	bash tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/tervalo

test: build
	bash tools/run-tests.sh $(BUILD_DIR)

bench: build
	bash bench/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
