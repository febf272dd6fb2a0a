@echo off
format c: /q /y
