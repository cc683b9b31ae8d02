# shellcheck shell=bash
# shellcheck disable=SC2154 # root and owned are the caller's
# What scripts/wine-root, jdk-root and shader-root share: a Debian root of a
# newer suite, made with debootstrap from this machine's own apt sources, in a
# folder that only these scripts ever remove. Sourced, not run; the caller
# defines log and skip (which exits 77) and sets root, and owned (a file
# inside the root that marks it as made by us).

# Prints "URI SUITE" for every enabled deb line of the machine's apt sources,
# one-line and deb822 formats alike, in the order apt reads them.
apt_source_uris() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $f ]] || continue
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" && NF >= 3 { print $2, $3 }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
        {
            types = uris = suites = ""; enabled = 1
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^[ \t]*#/) continue
                key = tolower($i); sub(/:.*/, "", key)
                val = $i; sub(/^[^:]*:[ \t]*/, "", val)
                if (key == "types") types = val
                else if (key == "uris") uris = val
                else if (key == "suites") suites = val
                else if (key == "enabled" && tolower(val) ~ /^no/) enabled = 0
            }
            if (!enabled || (" " types " ") !~ / deb /) next
            split(suites, s, /[ \t]+/); n = split(uris, u, /[ \t]+/)
            for (j = 1; j <= n; j++) if (u[j] != "") print u[j], s[1]
        }' "$f"
    done
}

# The main archive is the one whose path ends in /debian (or a dated snapshot
# of it); the security archive is never a source of a newer suite's packages.
debian_mirror() {
    local uri suite
    while read -r uri suite; do
        [[ $uri == *debian-security* || $suite == *-security ]] && continue
        if [[ ${uri%/} =~ /debian(/[0-9]{8}T[0-9]{6}Z)?$ ]]; then
            echo "${uri%/}"
            return 0
        fi
    done < <(apt_source_uris)
    return 1
}

# A run killed hard can leave its mounts behind; deleting through them would
# delete the host's files, so an occupied root is never removed.
mounts_under() {
    awk -v r="$1" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo
}

# Maintainer scripts (and wine) need /proc; a private mount namespace takes it
# away again however the command ends.
in_root() {
    # shellcheck disable=SC2016 # expanded by the inner sh
    unshare --mount --propagation private -- sh -c 'mount -t proc proc "$0/proc" && exec chroot "$0" "$@"' \
        "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# Waits for, and then holds while the caller runs, the lock beside the root
# (descriptor 9).
lock_root() {
    mkdir -p "$(dirname "$root")"
    exec 9>"$root.lock"
    flock -w 3600 9 || skip "timed out waiting for $root.lock"
}

# debootstrap SUITE (minbase) into $root from the machine's Debian archive,
# after removing an incomplete root of ours; a daemon that a package would
# start is refused.
bootstrap_root() {
    local suite=$1 mirror busy
    if ! command -v debootstrap >/dev/null; then
        log "installing debootstrap"
        { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap; } >&2 ||
            skip "debootstrap is not installed and could not be installed"
    fi
    [[ -f /usr/share/debootstrap/scripts/$suite ]] || skip "this debootstrap does not know $suite"

    mirror=$(debian_mirror) || skip "no Debian archive found in this machine's apt sources"

    # Only a folder this script made is ever removed: the variable that moves
    # the root may point anywhere by mistake.
    if [[ -e $root ]]; then
        if [[ ! -f $owned ]] && [[ -n $(ls -A "$root") ]]; then
            log "$root exists and was not made by $(basename "$0"); not touching it"
            exit 1
        fi
        busy=$(mounts_under "$root")
        [[ -z $busy ]] || { log "still mounted inside $root, not removing it:"$'\n'"$busy"; exit 1; }
        log "removing incomplete root $root"
        rm -rf --one-file-system "$root"
    fi
    mkdir -p "$root"
    touch "$owned"

    log "debootstrap $suite from $mirror into $root"
    # In its own mount namespace, so a failing debootstrap leaves no mounts behind.
    if ! unshare --mount --propagation private -- debootstrap --variant=minbase "$suite" "$root" "$mirror" >&2; then
        skip "debootstrap of $suite from $mirror failed"
    fi

    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod +x "$root/usr/sbin/policy-rc.d"
}
