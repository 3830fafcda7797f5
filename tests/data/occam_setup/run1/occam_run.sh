#!/bin/sh
occam2d
