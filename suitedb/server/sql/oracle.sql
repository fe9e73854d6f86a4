-- Oracle's built-in functions where the server's own differ in their answer,
-- in schema ora. The statements' generator for the server calls these; the
-- others (ABS, UPPER, LOWER, LENGTH, COUNT, SUM, MAX...) are the server's
-- own, whose answers already agree.
--
-- NLS settings of the session are custom settings, set by
-- KORVA.SET_NLS_PARAMETERS and read here: korva.nls_numeric_characters
-- (decimal then group character, ',.'), korva.nls_date_format
-- ('DD/MM/YYYY'), korva.nls_date_language ('BRAZILIAN PORTUGUESE'). A
-- session that never set them gets the suite's values.
--
-- Errors are raised with Oracle's text ('ORA-01722: invalid number'), which
-- the engine hands on as it is.

create schema ora;

create function ora.nls_decimal() returns text language sql stable parallel safe as
$$ select substr(coalesce(nullif(current_setting('korva.nls_numeric_characters', true), ''), ',.'), 1, 1) $$;
create function ora.nls_group() returns text language sql stable parallel safe as
$$ select substr(coalesce(nullif(current_setting('korva.nls_numeric_characters', true), ''), ',.'), 2, 1) $$;
create function ora.nls_date_format() returns text language sql stable parallel safe as
$$ select coalesce(nullif(current_setting('korva.nls_date_format', true), ''), 'DD/MM/YYYY') $$;
create function ora.nls_date_language() returns text language sql stable parallel safe as
$$ select coalesce(nullif(current_setting('korva.nls_date_language', true), ''), 'BRAZILIAN PORTUGUESE') $$;

-- A row of NLS_SESSION_PARAMETERS: the session's value of parameter `p`.
create function ora.nls(p text) returns text language sql stable parallel safe as $$
    select case p
        when 'NLS_LANGUAGE' then ora.nls_date_language()
        when 'NLS_DATE_LANGUAGE' then ora.nls_date_language()
        when 'NLS_TERRITORY' then 'BRAZIL'
        when 'NLS_ISO_CURRENCY' then 'BRAZIL'
        when 'NLS_CURRENCY' then 'R$'
        when 'NLS_DUAL_CURRENCY' then 'Cr$'
        when 'NLS_NUMERIC_CHARACTERS' then ora.nls_decimal() || ora.nls_group()
        when 'NLS_CALENDAR' then 'GREGORIAN'
        when 'NLS_DATE_FORMAT' then ora.nls_date_format()
        when 'NLS_SORT' then 'WEST_EUROPEAN'
        when 'NLS_TIME_FORMAT' then 'HH24:MI:SSXFF'
        when 'NLS_TIMESTAMP_FORMAT' then 'DD/MM/RR HH24:MI:SSXFF'
        when 'NLS_TIME_TZ_FORMAT' then 'HH24:MI:SSXFF TZR'
        when 'NLS_TIMESTAMP_TZ_FORMAT' then 'DD/MM/RR HH24:MI:SSXFF TZR'
        when 'NLS_COMP' then 'BINARY'
        when 'NLS_LENGTH_SEMANTICS' then 'BYTE'
        when 'NLS_NCHAR_CONV_EXCP' then 'FALSE'
    end
$$;

create function ora.raise(code int, message text) returns void language plpgsql as $$
begin
    raise exception '%', format('ORA-%s: %s', lpad(code::text, 5, '0'), message)
        using errcode = case code when 1722 then '22P02' when 1476 then '22012' else 'P0001' end;
end $$;

-- The same error where an expression needs a value (CASE branches): it never returns.
create function ora.fail(code int, message text) returns int language plpgsql as $$
begin
    perform ora.raise(code, message);
    return null;
end $$;

-- --- numbers ---

-- Text to number as Oracle converts it implicitly: blanks around, a sign,
-- digits with the session's decimal character, an exponent.
create function ora.to_number(t text) returns numeric language plpgsql stable parallel safe as $$
declare
    d text := ora.nls_decimal();
    s text;
begin
    if t is null then return null; end if;
    s := btrim(t, E' \t\n\r');
    if s !~ ('^[+-]?([0-9]+(' || case d when '.' then '\.' else d end || '[0-9]*)?|'
             || case d when '.' then '\.' else d end || '[0-9]+)([eE][+-]?[0-9]+)?$') then
        perform ora.raise(1722, 'invalid number');
    end if;
    if d <> '.' then s := replace(s, d, '.'); end if;
    if s ~ '^[+-]?\.' then s := regexp_replace(s, '^([+-]?)\.', '\10.'); end if;
    return s::numeric;
end $$;
create function ora.to_number(n numeric) returns numeric language sql immutable parallel safe as $$ select n $$;

-- TO_NUMBER(text, format): the format's D and G are the session's
-- characters; a model of 9, 0, D, G, '.', ',', S, MI and FM is read.
create function ora.to_number(t text, fmt text) returns numeric language plpgsql stable parallel safe as $$
declare
    s text;
begin
    if t is null then return null; end if;
    if fmt is null then return ora.to_number(t); end if;
    s := btrim(t);
    if upper(fmt) ~ '[GD]' then
        s := replace(s, ora.nls_group(), '');
        s := replace(s, ora.nls_decimal(), '.');
    elsif fmt ~ ',' then
        s := replace(s, ',', '');
    end if;
    s := regexp_replace(s, '^(.*)-$', '-\1');
    if s !~ '^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)$' then
        perform ora.raise(1722, 'invalid number');
    end if;
    return s::numeric;
end $$;

-- TO_CHAR(n): the shortest text, Oracle's way: no trailing zeros, no zero
-- before the decimal character (0,5 is ',5').
create function ora.to_char(n numeric) returns text language sql stable parallel safe as $$
    select case when n is null then null
                when n = 0 then '0'
                else regexp_replace(replace(trim_scale(n)::text, '.', ora.nls_decimal()),
                                    '^(-?)0(' || case ora.nls_decimal() when '.' then '\.' else ora.nls_decimal() end || ')',
                                    '\1\2')
           end
$$;

-- TO_CHAR(n, format): the server's number formatting agrees with Oracle's
-- for 9 0 . , S MI PR FM $ and the overflow '#'; D and G become the
-- session's characters.
create function ora.to_char(n numeric, fmt text) returns text language plpgsql stable parallel safe as $$
declare
    f text := fmt;
begin
    if n is null or fmt is null then return null; end if;
    if upper(f) ~ '[DG]' then
        f := regexp_replace(f, '[dD]', '"' || ora.nls_decimal() || '"', 'g');
        f := regexp_replace(f, '[gG]', '"' || ora.nls_group() || '"', 'g');
    end if;
    return pg_catalog.to_char(n, f);
end $$;

create function ora.to_char(t text) returns text language sql immutable parallel safe as $$ select t $$;

-- Number of a text compared or computed with numbers.
create function ora.num(t text) returns numeric language sql stable parallel safe as $$ select ora.to_number(t) $$;

-- --- dates ---

create function ora.month_names(lang text, abbreviated boolean) returns text[] language sql immutable parallel safe as $$
    select case
        when upper(lang) like '%PORTUGUESE%' then
            case when abbreviated then array['jan','fev','mar','abr','mai','jun','jul','ago','set','out','nov','dez']
                 else array['janeiro','fevereiro','março','abril','maio','junho','julho','agosto','setembro',
                            'outubro','novembro','dezembro'] end
        when upper(lang) like '%SPANISH%' then
            case when abbreviated then array['ene','feb','mar','abr','may','jun','jul','ago','sep','oct','nov','dic']
                 else array['enero','febrero','marzo','abril','mayo','junio','julio','agosto','septiembre',
                            'octubre','noviembre','diciembre'] end
        when upper(lang) like '%AMERICAN%' or upper(lang) like '%ENGLISH%' then
            case when abbreviated then array['jan','feb','mar','apr','may','jun','jul','aug','sep','oct','nov','dec']
                 else array['january','february','march','april','may','june','july','august','september',
                            'october','november','december'] end
    end
$$;

create function ora.day_names(lang text, abbreviated boolean) returns text[] language sql immutable parallel safe as $$
    select case
        when upper(lang) like '%PORTUGUESE%' then
            case when abbreviated then array['dom','seg','ter','qua','qui','sex','sáb']
                 else array['domingo','segunda-feira','terça-feira','quarta-feira','quinta-feira','sexta-feira',
                            'sábado'] end
        when upper(lang) like '%SPANISH%' then
            case when abbreviated then array['dom','lun','mar','mié','jue','vie','sáb']
                 else array['domingo','lunes','martes','miércoles','jueves','viernes','sábado'] end
        when upper(lang) like '%AMERICAN%' or upper(lang) like '%ENGLISH%' then
            case when abbreviated then array['sun','mon','tue','wed','thu','fri','sat']
                 else array['sunday','monday','tuesday','wednesday','thursday','friday','saturday'] end
    end
$$;

-- The language that an NLS parameter text such as
-- 'nls_date_language=Portuguese' names, else the session's.
create function ora.date_language(nls text) returns text language plpgsql stable parallel safe as $$
declare
    lang text;
begin
    if nls is null then return ora.nls_date_language(); end if;
    lang := substring(nls from '(?i)nls_date_language\s*=\s*([A-Za-z _]+)');
    if lang is null or ora.month_names(btrim(lang), false) is null then
        perform ora.raise(12702, 'invalid NLS parameter string used in SQL function');
    end if;
    return btrim(lang);
end $$;

-- Names in Oracle's styles: MONTH upper, Month capitalized, month lower.
create function ora.styled(name text, style int) returns text language sql immutable parallel safe as $$
    select case style when 2 then name when 0 then upper(name)
                      else upper(substr(name, 1, 1)) || substr(name, 2) end
$$;

-- TO_CHAR(date, format [, nls]): Oracle's date format model. Month and day
-- names are padded to the longest name of their language unless FM is on.
create function ora.to_char(d timestamp, fmt text, nls text default null) returns text
language plpgsql stable parallel safe as $$
declare
    lang text;
    f text := coalesce(fmt, ora.nls_date_format());
    out text := '';
    i int := 1;
    rest text;
    code text;
    fm boolean := false;
    style int;
    names text[];
    v text;
    width int;
    codes constant text[] := array['Y,YYY','SYYYY','IYYY','YYYY','RRRR','HH24','HH12','SSSSS','IYY','YYY','DDD','IY',
                                   'YY','RR','MM','DD','HH','MI','SS','WW','IW','CC','Y','D','Q','W','J','I'];
begin
    if d is null then return null; end if;
    lang := ora.date_language(nls);
    while i <= length(f) loop
        rest := upper(substr(f, i, 6));
        if substr(f, i, 1) = '"' then
            v := substr(f, i + 1);
            if strpos(v, '"') = 0 then perform ora.raise(1821, 'date format not recognized'); end if;
            out := out || substr(v, 1, strpos(v, '"') - 1);
            i := i + strpos(v, '"') + 1;
        elsif rest like 'FM%' then
            fm := not fm;
            i := i + 2;
        elsif rest like 'FX%' then
            i := i + 2;
        elsif rest like 'MONTH%' or rest like 'MON%' or rest like 'DAY%' or rest like 'DY%' then
            style := case when substr(f, i, 1) ~ '[a-z]' then 2 when substr(f, i + 1, 1) ~ '[a-z]' then 1 else 0 end;
            if rest like 'MONTH%' then
                names := ora.month_names(lang, false); v := names[extract(month from d)::int]; i := i + 5;
            elsif rest like 'MON%' then
                names := ora.month_names(lang, true); v := names[extract(month from d)::int]; i := i + 3;
            elsif rest like 'DAY%' then
                names := ora.day_names(lang, false); v := names[extract(dow from d)::int + 1]; i := i + 3;
            else
                names := ora.day_names(lang, true); v := names[extract(dow from d)::int + 1]; i := i + 2;
            end if;
            if not fm then
                select max(length(x)) into width from unnest(names) x;
                v := rpad(v, width);
            end if;
            out := out || ora.styled(v, style);
        elsif rest like 'AM%' or rest like 'PM%' or rest like 'A.M.%' or rest like 'P.M.%' then
            code := case when substr(rest, 2, 1) = '.' then 'A.M.' else 'AM' end;
            v := case when extract(hour from d) < 12 then code else replace(code, 'A', 'P') end;
            out := out || v;
            i := i + length(code);
        elsif position(substr(f, i, 1) in ' -/,.;:') > 0 then
            out := out || substr(f, i, 1);
            i := i + 1;
        else
            code := null;
            foreach v in array codes loop
                if rest like v || '%' then code := v; exit; end if;
            end loop;
            if code is null then perform ora.raise(1821, 'date format not recognized'); end if;
            v := pg_catalog.to_char(d, case code when 'RRRR' then 'YYYY' when 'RR' then 'YY' when 'SSSSS' then 'SSSS'
                                                 when 'SYYYY' then 'YYYY' when 'HH' then 'HH12' else code end);
            if fm then v := coalesce(nullif(ltrim(v, '0'), ''), '0'); end if;
            out := out || v;
            i := i + length(code);
        end if;
    end loop;
    return nullif(out, '');
end $$;

-- TO_DATE(text [, format [, nls]]): the fields the format names, read as
-- Oracle reads them (separators may differ, leading zeros may be left out);
-- a year, month or day not given is the current one, the first of the
-- month, midnight.
create function ora.to_date(t text, fmt text default null, nls text default null) returns timestamp(0)
language plpgsql stable parallel safe as $$
declare
    f text := upper(coalesce(fmt, ora.nls_date_format()));
    s text := t;
    lang text;
    i int := 1;
    p int := 1;
    rest text;
    code text;
    num text;
    n int;
    y int := null; mo int := null; dd int := 1; hh int := 0; mi int := 0; ss int := 0;
    pm boolean := null;
    names text[];
    k int;
    today timestamp := localtimestamp;
    codes constant text[] := array['SYYYY','YYYY','RRRR','HH24','HH12','YYY','YY','RR','MM','DD','HH','MI','SS','Y'];
begin
    if t is null then return null; end if;
    lang := ora.date_language(nls);
    while i <= length(f) loop
        rest := substr(f, i, 6);
        if substr(f, i, 1) = '"' then
            code := substr(f, i + 1);
            k := strpos(code, '"');
            if k = 0 then perform ora.raise(1821, 'date format not recognized'); end if;
            p := p + k - 1;
            i := i + k + 1;
            continue;
        end if;
        if rest like 'FM%' or rest like 'FX%' then i := i + 2; continue; end if;
        if position(substr(f, i, 1) in ' -/,.;:') > 0 then
            -- Separators in the text are skipped, whichever they are.
            while p <= length(s) and substr(s, p, 1) !~ '[0-9A-Za-zÀ-ÿ]' loop p := p + 1; end loop;
            i := i + 1;
            continue;
        end if;
        while p <= length(s) and substr(s, p, 1) = ' ' loop p := p + 1; end loop;
        if rest like 'MONTH%' or rest like 'MON%' then
            code := case when rest like 'MONTH%' then 'MONTH' else 'MON' end;
            n := null;
            foreach names slice 1 in array array[ora.month_names(lang, false), ora.month_names(lang, true)] loop
                for k in 1 .. 12 loop
                    if lower(substr(s, p, length(names[k]))) = names[k] then n := k; p := p + length(names[k]); exit; end if;
                end loop;
                exit when n is not null;
            end loop;
            if n is null then perform ora.raise(1843, 'not a valid month'); end if;
            mo := n;
            i := i + length(code);
            continue;
        end if;
        if rest like 'AM%' or rest like 'PM%' then
            pm := upper(substr(s, p, 2)) = 'PM';
            if upper(substr(s, p, 2)) not in ('AM', 'PM') then perform ora.raise(1855, 'AM/A.M. or PM/P.M. required'); end if;
            p := p + 2; i := i + 2;
            continue;
        end if;
        code := null;
        foreach num in array codes loop
            if rest like num || '%' then code := num; exit; end if;
        end loop;
        if code is null then perform ora.raise(1821, 'date format not recognized'); end if;
        k := case when code in ('SYYYY','YYYY','RRRR') then 4 when code = 'YYY' then 3 when code = 'Y' then 1 else 2 end;
        num := substring(substr(s, p) from '^[0-9]{1,' || k || '}');
        if num is null then
            if p > length(s) then perform ora.raise(1840, 'input value not long enough for date format'); end if;
            perform ora.raise(1858, 'a non-numeric character was found where a numeric was expected');
        end if;
        p := p + length(num);
        n := num::int;
        case code
            when 'SYYYY', 'YYYY', 'RRRR' then y := n;
            when 'YYY' then y := (extract(year from today)::int / 1000) * 1000 + n;
            when 'YY' then y := (extract(year from today)::int / 100) * 100 + n;
            when 'RR' then
                y := case when length(num) > 2 then n
                          when n < 50 then (case when extract(year from today)::int % 100 < 50 then 0 else 100 end)
                                           + (extract(year from today)::int / 100) * 100 + n
                          else (case when extract(year from today)::int % 100 < 50 then -100 else 0 end)
                               + (extract(year from today)::int / 100) * 100 + n end;
            when 'Y' then y := (extract(year from today)::int / 10) * 10 + n;
            when 'MM' then
                if n < 1 or n > 12 then perform ora.raise(1843, 'not a valid month'); end if;
                mo := n;
            when 'DD' then
                if n < 1 or n > 31 then perform ora.raise(1847, 'day of month must be between 1 and last day of month'); end if;
                dd := n;
            when 'HH24' then
                if n > 23 then perform ora.raise(1850, 'hour must be between 0 and 23'); end if;
                hh := n;
            when 'HH', 'HH12' then
                if n < 1 or n > 12 then perform ora.raise(1849, 'hour must be between 1 and 12'); end if;
                hh := n;
            when 'MI' then
                if n > 59 then perform ora.raise(1851, 'minutes must be between 0 and 59'); end if;
                mi := n;
            when 'SS' then
                if n > 59 then perform ora.raise(1852, 'seconds must be between 0 and 59'); end if;
                ss := n;
        end case;
        i := i + length(code);
    end loop;
    if btrim(substr(s, p)) <> '' then
        perform ora.raise(1830, 'date format picture ends before converting entire input string');
    end if;
    if pm is not null then hh := hh % 12 + case when pm then 12 else 0 end; end if;
    y := coalesce(y, extract(year from today)::int);
    mo := coalesce(mo, extract(month from today)::int);
    if y < 1 or y > 9999 then perform ora.raise(1841, '(full) year must be between -4713 and +9999, and not be 0'); end if;
    if dd > extract(day from (make_date(y, mo, 1) + interval '1 month' - interval '1 day'))::int then
        perform ora.raise(1839, 'date not valid for month specified');
    end if;
    return make_timestamp(y, mo, dd, hh, mi, ss);
end $$;

-- A text where a date is expected: the session's date format.
create function ora.date(t text) returns timestamp(0) language sql stable parallel safe as $$ select ora.to_date(t) $$;
create function ora.to_date(d timestamp, fmt text default null, nls text default null) returns timestamp(0)
language sql immutable parallel safe as $$ select d::timestamp(0) $$;

-- A date as text: the session's date format.
create function ora.to_char(d timestamp) returns text language sql stable parallel safe as
$$ select ora.to_char(d, ora.nls_date_format()) $$;

-- LAST_DAY keeps the time of day.
create function ora.last_day(d timestamp) returns timestamp(0) language sql immutable parallel safe as $$
    select (date_trunc('month', d) + interval '1 month' - interval '1 day' + (d - date_trunc('day', d)))::timestamp(0)
$$;

create function ora.add_months(d timestamp, n numeric) returns timestamp(0) language sql immutable parallel safe as $$
    select case
        -- The last day of a month goes to the last day of the other month.
        when date_trunc('day', d) = date_trunc('month', d) + interval '1 month' - interval '1 day'
            then (date_trunc('month', d) + make_interval(months => trunc(n)::int + 1) - interval '1 day'
                  + (d - date_trunc('day', d)))::timestamp(0)
        else (d + make_interval(months => trunc(n)::int))::timestamp(0)
    end
$$;

-- TRUNC(date [, format]): DD (the default), MM/MON/MONTH, YYYY/YEAR, HH, MI.
create function ora.trunc(d timestamp, fmt text default 'DD') returns timestamp(0) language plpgsql immutable parallel safe as $$
begin
    return case upper(fmt)
        when 'DD' then date_trunc('day', d) when 'DDD' then date_trunc('day', d) when 'J' then date_trunc('day', d)
        when 'MM' then date_trunc('month', d) when 'MON' then date_trunc('month', d) when 'MONTH' then date_trunc('month', d)
        when 'RM' then date_trunc('month', d)
        when 'YYYY' then date_trunc('year', d) when 'YEAR' then date_trunc('year', d) when 'YY' then date_trunc('year', d)
        when 'Y' then date_trunc('year', d) when 'RRRR' then date_trunc('year', d)
        when 'Q' then date_trunc('quarter', d)
        when 'HH' then date_trunc('hour', d) when 'HH24' then date_trunc('hour', d) when 'MI' then date_trunc('minute', d)
        when 'IW' then date_trunc('week', d)
        -- The week as Brazil counts it: from Sunday.
        when 'D' then date_trunc('day', d) - extract(dow from d)::int * interval '1 day'
        when 'DY' then date_trunc('day', d) - extract(dow from d)::int * interval '1 day'
        when 'DAY' then date_trunc('day', d) - extract(dow from d)::int * interval '1 day'
    end;
end $$;

-- ROUND(date [, fmt]): to the nearest day (from noon on, the next), month
-- (from the 16th) or year (from July).
create function ora.round(d timestamp, fmt text default 'DD') returns timestamp(0) language plpgsql immutable parallel safe as $$
begin
    return case upper(fmt)
        when 'DD' then date_trunc('day', d + interval '12 hours')
        when 'MM' then date_trunc('month', d + case when extract(day from d) >= 16 then interval '1 month' else interval '0' end)
        when 'MONTH' then ora.round(d, 'MM') when 'MON' then ora.round(d, 'MM')
        when 'YYYY' then date_trunc('year', d + case when extract(month from d) >= 7 then interval '1 year' else interval '0' end)
        when 'YEAR' then ora.round(d, 'YYYY') when 'YY' then ora.round(d, 'YYYY') when 'Y' then ora.round(d, 'YYYY')
        when 'HH' then date_trunc('hour', d + interval '30 minutes') when 'HH24' then date_trunc('hour', d + interval '30 minutes')
        when 'MI' then date_trunc('minute', d + interval '30 seconds')
        else ora.fail(1821, 'date format not recognized')::text::timestamp
    end;
end $$;

-- date + INTERVAL 'n' MONTH: the same day n months on, which must exist.
create function ora.add_interval_months(d timestamp, n numeric) returns timestamp(0) language plpgsql immutable parallel safe as $$
declare
    r timestamp := d + make_interval(months => n::int);
begin
    if extract(day from r) <> extract(day from d) then
        perform ora.raise(1839, 'date not valid for month specified');
    end if;
    return r;
end $$;

-- TRUNC(number [, digits]) and ROUND(number [, digits]): Oracle rounds
-- halves away from zero, as the server's numeric does.
create function ora.trunc(n numeric, digits numeric default 0) returns numeric language sql immutable parallel safe as
$$ select trunc(n, trunc(digits)::int) $$;
create function ora.round(n numeric, digits numeric default 0) returns numeric language sql immutable parallel safe as
$$ select round(n, trunc(digits)::int) $$;

-- SYSDATE: the server's clock at the statement's start, to the second,
-- moved by the database's clock offset (a setting, 0 unless tests move it).
create function ora.sysdate() returns timestamp(0) language sql stable security definer
set search_path = pg_catalog as $$
    select (date_trunc('second', statement_timestamp()::timestamp)
            + make_interval(secs => coalesce((select value::numeric from suite.settings
                                               where name = 'CLOCK_OFFSET_SECONDS'), 0)::double precision))::timestamp(0)
$$;

-- --- text ---

-- SUBSTR: position 0 is 1, a negative position counts from the end, a
-- length below 1 gives null, as does an empty result.
create function ora.substr(s text, pos numeric, len numeric default null) returns text language sql immutable parallel safe as $$
    select case
        when s is null or pos is null then null
        when len is not null and trunc(len) < 1 then null
        when trunc(pos) < 0 and -trunc(pos) > length(s) then null
        else nullif(case when len is null
                         then substr(s, (case when trunc(pos) = 0 then 1 when trunc(pos) < 0 then length(s) + trunc(pos)::int + 1
                                              else trunc(pos)::int end))
                         else substr(s, (case when trunc(pos) = 0 then 1 when trunc(pos) < 0 then length(s) + trunc(pos)::int + 1
                                              else trunc(pos)::int end), trunc(len)::int) end, '')
    end
$$;

-- The bounds of the texts a LIKE pattern can match, for the index range
-- the translator writes beside a LIKE whose pattern is not a constant: the
-- pattern's beginning up to its first wildcard (none: '', so a null part
-- that concatenation skips bounds nothing), and that beginning followed by
-- `chars` times the greatest character, above every text of a column of at
-- most `chars` characters that starts with it. In PL/pgSQL so that the
-- planner keeps the calls, which security.sql marks leakproof, instead of
-- inlining their bodies.
create function ora.like_prefix(p text) returns text language plpgsql immutable parallel safe as $$
declare
    percent int := strpos(p, '%');
    underscore int := strpos(p, '_');
    wildcard int := case when percent = 0 then underscore when underscore = 0 then percent
                         else least(percent, underscore) end;
begin
    return case when p is null then '' when wildcard = 0 then p else left(p, wildcard - 1) end;
end $$;
create function ora.like_upper(p text, chars int) returns text language plpgsql immutable parallel safe as $$
begin
    return ora.like_prefix(p) || repeat(chr(1114111), chars);
end $$;

-- a || b, for the bounds of an index range (security.sql marks it leakproof,
-- which the server's || is not).
create function ora.joined(a text, b text) returns text language plpgsql immutable parallel safe as $$
begin
    return a || b;
end $$;

create function ora.rpad(s text, n numeric, pad text default ' ') returns text language sql immutable parallel safe as $$
    select case when s is null or n is null or pad is null or trunc(n) < 1 then null
                else nullif(rpad(s, trunc(n)::int, pad), '') end
$$;
create function ora.lpad(s text, n numeric, pad text default ' ') returns text language sql immutable parallel safe as $$
    select case when s is null or n is null or pad is null or trunc(n) < 1 then null
                else nullif(lpad(s, trunc(n)::int, pad), '') end
$$;

create function ora.instr(s text, sub text, pos numeric default 1, occurrence numeric default 1) returns numeric
language plpgsql immutable parallel safe as $$
declare
    p int := trunc(pos)::int;
    k int := 0;
    found int := 0;
begin
    if s is null or sub is null or pos is null or occurrence is null then return null; end if;
    if p = 0 or occurrence < 1 then return 0; end if;
    if p > 0 then
        loop
            k := strpos(substr(s, p), sub);
            exit when k = 0;
            found := found + 1;
            if found = occurrence then return p + k - 1; end if;
            p := p + k;
        end loop;
    else
        p := length(s) + p + 1;
        while p >= 1 loop
            if substr(s, p, length(sub)) = sub then
                found := found + 1;
                if found = occurrence then return p; end if;
            end if;
            p := p - 1;
        end loop;
    end if;
    return 0;
end $$;

-- --- order of text ---

-- ORDER BY of text sorts as the embedded database does: by ora.sort1 (lower
-- case, Latin letters without their accents), then ora.sort2 (lower case),
-- then the text itself, each compared character by character ("C").
create function ora.sort1(t text) returns text language sql immutable parallel safe as $$
    select translate(lower(t collate "und-x-icu"), 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ',
                     'aaaaaaaceeeeiiiidnoooooouuuuyty')
$$;
create function ora.sort2(t text) returns text language sql immutable parallel safe as $$
    select lower(t collate "und-x-icu")
$$;

-- MONTHS_BETWEEN: whole months when the days of the month agree or both
-- are last days; otherwise the rest in days (time included) over 31.
create function ora.months_between(a timestamp, b timestamp) returns numeric language sql immutable parallel safe as $$
    select case
        when extract(day from a) = extract(day from b)
          or (a::date = (date_trunc('month', a) + interval '1 month - 1 day')::date
              and b::date = (date_trunc('month', b) + interval '1 month - 1 day')::date)
        then (extract(year from a) - extract(year from b)) * 12 + extract(month from a) - extract(month from b)
        else trim_scale((extract(year from a) - extract(year from b)) * 12 + extract(month from a) - extract(month from b)
             + ((extract(day from a) - extract(day from b)) * 86400 + extract(epoch from a::time)
                - extract(epoch from b::time) + 0.0000000000000000000000000000000000000000) / 2678400)
    end
$$;

-- NEXT_DAY: the first such weekday after d, time kept; the day named in the
-- session's date language, in full or by its abbreviation with anything after it.
create function ora.next_day(d timestamp, day text) returns timestamp(0) language plpgsql stable parallel safe as $$
declare
    name text := lower(btrim(day));
    full_names text[] := ora.day_names(ora.nls_date_language(), false);
    short_names text[] := ora.day_names(ora.nls_date_language(), true);
    wanted int;
begin
    for k in 1..7 loop
        if name = full_names[k] or starts_with(name, short_names[k]) then
            wanted := k - 1;
            exit;
        end if;
    end loop;
    if wanted is null then
        perform ora.raise(1846, 'not a valid day of the week');
    end if;
    return d + ((wanted - extract(dow from d)::int + 6) % 7 + 1) * interval '1 day';
end $$;

-- CAST(x AS NUMBER(p, s)): rounded to s decimals (-1: as it is), refused
-- past p digits (0 or less: any).
create function ora.store_num(x numeric, p numeric, s numeric) returns numeric language plpgsql immutable parallel safe as $$
declare
    r numeric := x;
begin
    if x is null then return null; end if;
    if s <> -1 then r := round(x, s::int); end if;
    if p > 0 and r <> 0 and floor(log(abs(r))) >= p - (case when s = -1 then 0 else s end) then
        perform ora.raise(1438, 'value larger than specified precision allowed for this column');
    end if;
    return r;
end $$;

-- CAST(t AS VARCHAR2(n)) and CAST(t AS CHAR(n)): blanks past n dropped, a
-- longer text refused, CHAR padded to n.
create function ora.cast_text(t text, n numeric, fixed boolean) returns text language plpgsql immutable parallel safe as $$
declare
    s text := t;
begin
    if t is null then return null; end if;
    while length(s) > n and right(s, 1) = ' ' loop
        s := left(s, -1);
    end loop;
    if length(s) > n then
        perform ora.raise(25137, 'Data value out of range');
    end if;
    if fixed then s := rpad(s, n::int); end if;
    return s;
end $$;
