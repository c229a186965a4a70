#!/bin/sh
# Stand-in for the rule search in search_launcher_test. Like the real program it writes
# a report into its current folder; the report says how it was started.
fd0=$(readlink /proc/$$/fd/0)
fd1=$(readlink /proc/$$/fd/1)
fd2=$(readlink /proc/$$/fd/2)
fd50=$(readlink /proc/$$/fd/50)
{
    echo "folder=$(pwd -P)"
    echo "arguments=$#"
    echo "parent=$PPID"
    echo "fd0=$fd0"
    echo "fd1=$fd1"
    echo "fd2=$fd2"
    echo "fd50=$fd50"
} > started.tmp
mv started.tmp started.txt
echo "stand-in search: console line"
