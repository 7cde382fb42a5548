#!/usr/bin/env bash
# A throw-away Slurm cluster of this one machine, for trying and testing the cohort workflow.
#
#   slurm-one-node.sh start DIR [CPUS]   munged, slurmctld and slurmd with everything under DIR
#   slurm-one-node.sh stop DIR           the three daemons stopped by their pid files
#
# Needs root and Debian's munge, slurmctld, slurmd and slurm-client. After `start`, point the
# clients at the cluster with `export SLURM_CONF=DIR/slurm.conf`. Finished jobs are recorded in
# DIR/jobcomp.txt, the controller's log is DIR/slurmctld.log. No accounting daemon is run.
set -euo pipefail

readonly start_timeout=30 # seconds for the node to come up; a cluster that takes longer is broken

die() {
  echo "slurm-one-node: $*" >&2
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop_daemon() { # pid file; waits for the process to end, killing it after 10 seconds
  local pid_file=$1 pid
  [[ -s $pid_file ]] || return 0
  pid=$(<"$pid_file")
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

stop_cluster() {
  local dir=$1
  stop_daemon "$dir/slurmd.pid"
  stop_daemon "$dir/slurmctld.pid"
  stop_daemon "$dir/munged.pid"
}

write_config() {
  local dir=$1 cpus=$2 host memory
  host=$(hostname -s)
  memory=$(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo)
  cat >"$dir/slurm.conf" <<EOF
ClusterName=koralin
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
SlurmctldDebug=verbose
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/jobcomp.txt
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
SchedulerType=sched/backfill
MpiDefault=none
SwitchType=switch/none
DefMemPerCPU=1000
ReturnToService=2
MinJobAge=600
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=cohort Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
}

start_cluster() {
  local dir=$1 cpus=$2
  [[ $(id -u) -eq 0 ]] || die "starting the daemons needs root"
  for program in munged mungekey slurmctld slurmd sinfo; do
    command -v "$program" >/dev/null || die "$program is not installed"
  done
  mkdir -p "$dir/state" "$dir/spool"
  chmod 700 "$dir"
  dir=$(cd "$dir" && pwd)
  write_config "$dir" "$cpus"
  export SLURM_CONF=$dir/slurm.conf

  # Our own key and socket, so a munged of the machine (if any) is neither needed nor disturbed.
  mungekey --create --keyfile="$dir/munge.key" --force
  munged --force --socket="$dir/munge.socket" --key-file="$dir/munge.key" \
    --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" ||
    die "munged did not start (see $dir/munged.log)"
  slurmctld -f "$SLURM_CONF" || die "slurmctld did not start (see $dir/slurmctld.log)"
  slurmd -f "$SLURM_CONF" -N "$(hostname -s)" || die "slurmd did not start (see $dir/slurmd.log)"

  local state
  for _ in $(seq $((start_timeout * 5))); do
    state=$(sinfo -h -N -o %T 2>/dev/null || true)
    [[ $state == idle ]] && return 0
    sleep 0.2
  done
  die "the node is not idle after $start_timeout seconds (state '${state:-none}'; see $dir/slurmctld.log and $dir/slurmd.log)"
}

case ${1:-} in
start)
  [[ $# -ge 2 ]] || die "usage: $0 start DIR [CPUS]"
  # Whatever fails on the way up, nothing is left running.
  trap 'stop_cluster "$2"' EXIT
  start_cluster "$2" "${3:-$(nproc)}"
  trap - EXIT
  ;;
stop)
  [[ $# -eq 2 ]] || die "usage: $0 stop DIR"
  stop_cluster "$2"
  ;;
*) die "usage: $0 start DIR [CPUS] | stop DIR" ;;
esac
