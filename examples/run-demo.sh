#!/usr/bin/env bash
# Runs the example pipeline with the programs in the given folder.
set -euo pipefail
echo "No example yet."
