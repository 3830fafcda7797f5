#!/bin/sh
rhopp < tmd_10.dat
rhopp < tmd_20.dat
