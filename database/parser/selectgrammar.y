/* The SELECT grammar of the Firebird and InterBase dialect our datasets use. Only the
   select expression, its WITH list, the select list with its column references and aliases
   and the FROM list build nodes; the rest is parsed and dropped. Every node is made in the
   parser's node list, which alone frees it. Bison's default value is the first symbol's, so
   every rule whose value is read sets it. */

%code requires {
class TParserBaseObject;
class TParserObjectList;
class TParserVar;
class TSelectExpr;
class TQuerySpec;
class TWithItem;
class TSelectItem;
class TColumnName;
class TVariable;
class TSelectParser;
}

%code {
#include "base/core/zvoexception.h"
#include "database/parser/columnname.h"
#include "database/parser/parserdebug.h"
#include "database/parser/parserobjectlist.h"
#include "database/parser/parservar.h"
#include "database/parser/selectquery.h"
#include "database/parser/selectexpr.h"
#include "database/parser/selectitem.h"
#include "database/parser/selectlexer.h"
#include "database/parser/selectparser.h"
#include "database/parser/selecttoken.h"
#include "database/parser/tableprimary.h"
#include "database/parser/variable.h"
#include "database/parser/withitem.h"

#include <cstring>

/* A fixed stack of 1024 entries: it never grows, so nothing is left allocated when an
   error throws out of the parse. Bison reports a full stack once it holds one entry less
   than its size. */
#define YYINITDEPTH (TSelectParser::kMaxDepth + 1)
#define YYMAXDEPTH (TSelectParser::kMaxDepth + 1)

#define NODES (parser->Nodes())
#define USERDATA (parser->ParserUserData())
#define LABEL(text) ParserTraceRule(text)

static int zvosellex(ZVOSELSTYPE *value, TSelectParser *parser);
static void zvoselerror(TSelectParser *parser, const char *message);

static TParserObjectList *NewList(TSelectParser *parser, TParserBaseObject *first)
{
    TParserObjectList *list = parser->Nodes().Add<TParserObjectList>();
    list->Add(first);
    return list;
}
}

%define api.prefix {zvosel}
%define api.pure full
%define api.token.prefix {TOK_}
%param {TSelectParser *parser}

%union {
    TParserBaseObject *node;
    TParserObjectList *list;
    TParserVar *word;
    TSelectExpr *select;
    TQuerySpec *query;
    TWithItem *with;
    TSelectItem *item;
    TColumnName *column;
    TVariable *variable;
}

%token KW_ABS 257
%token KW_ACOS 258
%token KW_ALL 259
%token KW_ALTER 260
%token KW_AND 261
%token KW_AS 262
%token KW_ASC 263
%token KW_ASCII_CHAR 264
%token KW_ASCII_VAL 265
%token KW_ASIN 266
%token KW_ATAN 267
%token KW_ATAN2 268
%token KW_AVG 269
%token KW_BETWEEN 270
%token KW_BIGINT 271
%token KW_BIN_AND 272
%token KW_BIN_OR 273
%token KW_BIN_SHL 274
%token KW_BIN_SHR 275
%token KW_BIN_XOR 276
%token KW_BIT_LENGTH 277
%token KW_BLOB 278
%token KW_BOTH 279
%token KW_BY 280
%token KW_CASE 281
%token KW_CAST 282
%token KW_CEIL 283
%token KW_CHAR 284
%token KW_CHAR_LENGTH 285
%token KW_CHARACTER 286
%token KW_CHARACTER_LENGTH 287
%token KW_COALESCE 288
%token KW_COLLATE 289
%token KW_COLUMN 290
%token KW_CONCATENATE 291
%token KW_CONTAINING 292
%token KW_COS 293
%token KW_COSH 294
%token KW_COT 295
%token KW_COUNT 296
%token KW_CROSS 297
%token KW_CURRENT_CONNECTION 298
%token KW_CURRENT_DATE 299
%token KW_CURRENT_ROLE 300
%token KW_CURRENT_TIME 301
%token KW_CURRENT_TIMESTAMP 302
%token KW_CURRENT_TRANSACTION 303
%token KW_CURRENT_USER 304
%token KW_DATE 305
%token KW_DATEADD 306
%token KW_DATEDIFF 307
%token KW_DAY 308
%token KW_DB_KEY 309
%token KW_DEC 310
%token KW_DECIMAL 311
%token KW_DECODE 312
%token KW_DELETING 313
%token KW_DESC 314
%token KW_DISTINCT 315
%token KW_DOUBLE 316
%token KW_ELSE 317
%token KW_END 318
%token KW_ESCAPE 319
%token KW_EXISTS 320
%token KW_EXP 321
%token KW_EXTRACT 322
%token KW_FIRST 323
%token KW_FLOAT 324
%token KW_FLOOR 325
%token KW_FOR 326
%token KW_FROM 327
%token KW_FULL 328
%token KW_GDSCODE 329
%token KW_GEN_ID 330
%token KW_GEN_UUID 331
%token KW_GROUP 332
%token KW_HASH 333
%token KW_HAVING 334
%token KW_HOUR 335
%token KW_IIF 336
%token KW_IN 337
%token KW_INDEX 338
%token KW_INNER 339
%token KW_INSERTING 340
%token KW_INT 341
%token KW_INTEGER 342
%token KW_IS 343
%token KW_JOIN 344
%token KW_LAST 345
%token KW_LEADING 346
%token KW_LEFT 347
%token KW_LIKE 348
%token KW_LIST 349
%token KW_LN 350
%token KW_LOCK 351
%token KW_LOG 352
%token KW_LOG10 353
%token KW_LONG 354
%token KW_LOWER 355
%token KW_LPAD 356
%token KW_MAX 357
%token KW_MAXVALUE 358
%token KW_MERGE 359
%token KW_MILLISECOND 360
%token KW_MIN 361
%token KW_MINUTE 362
%token KW_MINVALUE 363
%token KW_MOD 364
%token KW_MONTH 365
%token KW_NATIONAL 366
%token KW_NATURAL 367
%token KW_NCHAR 368
%token KW_NEXT 369
%token KW_NOT 370
%token KW_NULL 371
%token KW_NULLIF 372
%token KW_NULLS 373
%token KW_NUMERIC 374
%token KW_OCTET_LENGTH 375
%token KW_OF 376
%token KW_ON 377
%token KW_OR 378
%token KW_ORDER 379
%token KW_OUTER 380
%token KW_OVERLAY 381
%token KW_PI 382
%token KW_PLACING 383
%token KW_PLAN 384
%token KW_POSITION 385
%token KW_POWER 386
%token KW_PRECISION 387
%token KW_RAND 388
%token KW_REAL 389
%token KW_RECURSIVE 390
%token KW_REPLACE 391
%token KW_REVERSE 392
%token KW_RIGHT 393
%token KW_ROUND 394
%token KW_ROW_COUNT 395
%token KW_ROWS 396
%token KW_RPAD 397
%token KW_SECOND 398
%token KW_SEGMENT 399
%token KW_SELECT 400
%token KW_SET 401
%token KW_SIGN 402
%token KW_SIN 403
%token KW_SINGULAR 404
%token KW_SINH 405
%token KW_SIZE 406
%token KW_SKIP 407
%token KW_SMALLINT 408
%token KW_SORT 409
%token KW_SQLCODE 410
%token KW_SQRT 411
%token KW_STARTING 412
%token KW_SUB_TYPE 413
%token KW_SUBSTRING 414
%token KW_SUM 415
%token KW_TAN 416
%token KW_TANH 417
%token KW_THEN 418
%token KW_TIME 419
%token KW_TIMESTAMP 420
%token KW_TO 421
%token KW_TRAILING 422
%token KW_TRIM 423
%token KW_TRUNC 424
%token KW_TYPE 425
%token KW_UNION 426
%token KW_UPDATING 427
%token KW_UPPER 428
%token KW_USER 429
%token KW_USING 430
%token KW_UPDATE 431
%token KW_VALUE 432
%token KW_VARCHAR 433
%token KW_VARYING 434
%token KW_WEEK 435
%token KW_WEEKDAY 436
%token KW_WHEN 437
%token KW_WHERE 438
%token KW_WITH 439
%token KW_YEAR 440
%token KW_YEARDAY 441

%token KW_EQL 442 KW_NEQ 443 KW_GTR 444 KW_LSS 445 KW_GEQ 446 KW_LEQ 447 KW_NOT_GTR 448 KW_NOT_LSS 449
%token <word> SYMBOL 450
%token NUMBER 451 FLOAT_NUMBER 452 INTRODUCER 453 STRING 454
%token <word> KW_VARIABLE 455

/* Lowest first. */
%left KW_OR
%left KW_AND
%precedence KW_NOT
%left '+' '-'
%left '*' '/'
%left KW_CONCATENATE
%precedence KW_COLLATE

%type <select> select_statement select_expr_with_locks select_expr column_select column_singleton
%type <query> query_expression query_term query_spec
%type <list> with_clause with_list select_list select_items from_clause from_list table_reference table_primary
%type <list> joined_table cross_join natural_join qualified_join derived_table table_or_procedure
%type <list> procedure_arguments_opt column_alias_list_opt column_alias_list value_list
%type <with> with_item
%type <item> select_item
%type <node> value
%type <column> column_name
%type <variable> variable
%type <word> symbol simple_column_name column_symbol column_alias table_or_procedure_name
%type <word> symbol_table_alias_name correlation_name_opt

%expect 0
%start statement

%%
statement
    : select_statement          { parser->SetResult($1); }
    | select_statement ';'      { parser->SetResult($1); }
    ;

select_statement
    : select_expr_with_locks    { $$ = $1; }
    ;

select_expr_with_locks
    : select_expr for_update_clause lock_clause { $$ = $1; }
    ;

for_update_clause
    : KW_FOR KW_UPDATE for_update_columns
    | %empty
    ;

for_update_columns
    : KW_OF column_list
    | %empty
    ;

lock_clause
    : KW_WITH KW_LOCK
    | %empty
    ;

column_list
    : simple_column_name
    | column_list ',' simple_column_name
    ;

domain_name
    : simple_column_name
    ;

simple_column_name
    : column_symbol             { $$ = $1; }
    ;

select_expr
    : with_clause query_expression order_by_clause rows_clause
        { LABEL("select_expr"); $$ = NODES.Add<TSelectExpr>($1, $2); }
    ;

column_select
    : with_clause query_expression order_by_clause rows_clause
        { LABEL("column_select"); $$ = NODES.Add<TSelectExpr>($1, $2); }
    ;

column_singleton
    : with_clause query_expression order_by_clause rows_clause
        { LABEL("column_singleton"); $$ = NODES.Add<TSelectExpr>($1, $2); }
    ;

with_clause
    : KW_WITH KW_RECURSIVE with_list   { $$ = $3; }
    | KW_WITH with_list                { $$ = $2; }
    | %empty                           { $$ = nullptr; }
    ;

with_list
    : with_item                        { $$ = NewList(parser, $1); }
    | with_item ',' with_list          { $3->Insert(0, $1); $$ = $3; }
    ;

with_item
    : symbol_table_alias_name column_alias_list_opt KW_AS '(' select_expr ')'
        { $$ = NODES.Add<TWithItem>($1, $2, $5); }
    ;

query_expression
    : query_term                                         { $$ = $1; }
    | query_expression KW_UNION union_distinct_opt query_term { $$ = $1; }
    | query_expression KW_UNION KW_ALL query_term        { $$ = $1; }
    ;

query_term
    : query_spec                { $$ = $1; }
    ;

query_spec
    : KW_SELECT first_skip_clause distinct_clause select_list from_clause where_clause group_by_clause
      having_clause plan_clause
        { LABEL("query_spec"); $$ = NODES.Add<TQuerySpec>($4, $5); }
    ;

first_skip_clause
    : first_clause skip_clause
    | first_clause
    | skip_clause
    | %empty
    ;

first_clause
    : KW_FIRST integer_value
    | KW_FIRST '(' value ')'
    | KW_FIRST parameter
    ;

skip_clause
    : KW_SKIP integer_value
    | KW_SKIP '(' value ')'
    | KW_SKIP parameter
    ;

distinct_clause
    : KW_DISTINCT
    | all_opt
    ;

select_list
    : select_items              { $$ = $1; }
    | '*'                       { $$ = nullptr; }
    ;

select_items
    : select_item                       { $$ = NewList(parser, $1); }
    | select_items ',' select_item      { $1->Add($3); $$ = $1; }
    ;

select_item
    : value                             { $$ = NODES.Add<TSelectItem>($1, nullptr); }
    | value as_opt column_alias         { $$ = NODES.Add<TSelectItem>($1, $3); }
    ;

as_opt
    : KW_AS
    | %empty
    ;

from_clause
    : KW_FROM from_list         { $$ = $2; }
    ;

from_list
    : table_reference                   { $$ = $1; }
    | from_list ',' table_reference     { $1->AddObjects($3); $$ = $1; }
    ;

table_reference
    : joined_table              { $$ = $1; }
    | table_primary             { $$ = $1; }
    ;

table_primary
    : table_or_procedure        { $$ = $1; }
    | derived_table             { $$ = $1; }
    | '(' joined_table ')'      { $$ = $2; }
    ;

derived_table
    : '(' select_expr ')' as_opt correlation_name_opt column_alias_list_opt
        { $$ = NewList(parser, NODES.Add<TTablePrimary>(USERDATA, $2, nullptr, $5, $6, nullptr)); }
    ;

correlation_name_opt
    : symbol_table_alias_name   { $$ = $1; }
    | %empty                    { $$ = nullptr; }
    ;

column_alias_list_opt
    : '(' column_alias_list ')' { $$ = $2; }
    | %empty                    { $$ = nullptr; }
    ;

column_alias_list
    : column_alias                          { $$ = NewList(parser, NODES.Add<TSelectItem>(nullptr, $1)); }
    | column_alias_list ',' column_alias    { $1->Add(NODES.Add<TSelectItem>(nullptr, $3)); $$ = $1; }
    ;

joined_table
    : cross_join                { $$ = $1; }
    | natural_join              { $$ = $1; }
    | qualified_join            { $$ = $1; }
    ;

cross_join
    : table_reference KW_CROSS KW_JOIN table_primary
        { $1->AddObjects($4); $$ = $1; }
    ;

natural_join
    : table_reference KW_NATURAL join_type KW_JOIN table_primary
        { $1->AddObjects($5); $$ = $1; }
    ;

qualified_join
    : table_reference join_type KW_JOIN table_reference join_specification
        { $1->AddObjects($4); $$ = $1; }
    ;

join_specification
    : join_condition
    | named_columns_join
    ;

join_condition
    : KW_ON search_condition
    ;

named_columns_join
    : KW_USING '(' column_list ')'
    ;

table_or_procedure
    : table_or_procedure_name procedure_arguments_opt as_opt symbol_table_alias_name
        { $$ = NewList(parser, NODES.Add<TTablePrimary>(USERDATA, nullptr, $1, $4, nullptr, $2)); }
    | table_or_procedure_name procedure_arguments_opt
        { $$ = NewList(parser, NODES.Add<TTablePrimary>(USERDATA, nullptr, $1, nullptr, nullptr, $2)); }
    ;

procedure_arguments_opt
    : '(' value_list ')'        { $$ = $2; }
    | %empty                    { $$ = nullptr; }
    ;

join_type
    : KW_INNER
    | KW_LEFT outer_opt
    | KW_RIGHT outer_opt
    | KW_FULL outer_opt
    | %empty
    ;

outer_opt
    : KW_OUTER
    | %empty
    ;

group_by_clause
    : KW_GROUP KW_BY group_by_list
    | %empty
    ;

group_by_list
    : group_by_item
    | group_by_list ',' group_by_item
    ;

group_by_item
    : value
    ;

having_clause
    : KW_HAVING search_condition
    | %empty
    ;

where_clause
    : KW_WHERE search_condition
    | %empty
    ;

plan_clause
    : KW_PLAN plan_expression
    | %empty
    ;

plan_expression
    : plan_type '(' plan_item_list ')'
    ;

plan_type
    : KW_JOIN
    | KW_SORT KW_MERGE
    | KW_MERGE
    | KW_SORT
    | %empty
    ;

plan_item_list
    : plan_item
    | plan_item ',' plan_item_list
    ;

plan_item
    : plan_alias_list plan_access
    | plan_expression
    ;

plan_alias_list
    : plan_alias
    | plan_alias plan_alias_list
    ;

plan_access
    : KW_NATURAL
    | KW_INDEX '(' index_list ')'
    | KW_ORDER index_name plan_order_index_opt
    ;

index_list
    : index_name
    | index_name ',' index_list
    ;

plan_order_index_opt
    : KW_INDEX '(' index_list ')'
    | %empty
    ;

order_by_clause
    : KW_ORDER KW_BY order_by_list
    | %empty
    ;

order_by_list
    : order_by_item
    | order_by_list ',' order_by_item
    ;

order_by_item
    : value ordering_direction nulls_placement_opt
    ;

ordering_direction
    : KW_ASC
    | KW_DESC
    | %empty
    ;

nulls_placement_opt
    : KW_NULLS nulls_position
    | %empty
    ;

nulls_position
    : KW_FIRST
    | KW_LAST
    ;

rows_clause
    : KW_ROWS value
    | KW_ROWS value KW_TO value
    | %empty
    ;

value
    : column_name                   { LABEL("value.column_name"); $$ = $1; }
    | array_element                 { LABEL("value.array_element"); $$ = nullptr; }
    | function                      { LABEL("value.function"); $$ = nullptr; }
    | u_constant                    { LABEL("value.u_constant"); $$ = nullptr; }
    | parameter                     { LABEL("value.parameter"); $$ = nullptr; }
    | variable                      { LABEL("value.variable"); $$ = $1; }
    | cast_specification            { LABEL("value.cast_specification"); $$ = nullptr; }
    | case_expression               { LABEL("value.case_expression"); $$ = nullptr; }
    | next_value_expression         { LABEL("value.next_value_expression"); $$ = nullptr; }
    | udf                           { LABEL("value.udf"); $$ = nullptr; }
    | '-' value                     { LABEL("value.-value"); $$ = $2; }
    | '+' value                     { LABEL("value.+value"); $$ = $2; }
    | value '+' value               { LABEL("value.value+value"); $$ = nullptr; }
    | value KW_CONCATENATE value    { LABEL("value.KW_CONCATENATE"); $$ = nullptr; }
    | value KW_COLLATE collation_name { LABEL("value.KW_COLLATE"); $$ = nullptr; }
    | value '-' value               { LABEL("value.value-value"); $$ = nullptr; }
    | value '*' value               { LABEL("value.value*value"); $$ = nullptr; }
    | value '/' value               { LABEL("value.value/value"); $$ = nullptr; }
    | '(' value ')'                 { LABEL("value.(value)"); $$ = $2; }
    | '(' column_singleton ')'      { LABEL("value.(column_singleton)"); $$ = $2; }
    | current_user                  { LABEL("value.current_user"); $$ = nullptr; }
    | current_role                  { LABEL("value.current_role"); $$ = nullptr; }
    | internal_info                 { LABEL("value.internal_info"); $$ = nullptr; }
    | KW_DB_KEY                     { LABEL("value.KW_DB_KEY"); $$ = nullptr; }
    | symbol_table_alias_name '.' KW_DB_KEY { LABEL("value.symbol_table_alias_name.KW_DB_KEY"); $$ = nullptr; }
    | KW_VALUE                      { LABEL("value.KW_VALUE"); $$ = nullptr; }
    | datetime_value_expression     { LABEL("value.datetime_value_expression"); $$ = nullptr; }
    | null_value                    { LABEL("value.null_value"); $$ = nullptr; }
    ;

column_name
    : simple_column_name                            { $$ = NODES.Add<TColumnName>(nullptr, $1); }
    | symbol_table_alias_name '.' column_symbol     { $$ = NODES.Add<TColumnName>($1, $3); }
    | symbol_table_alias_name '.' '*'               { $$ = NODES.Add<TColumnName>($1, nullptr); }
    ;

datetime_value_expression
    : KW_CURRENT_DATE
    | KW_CURRENT_TIME time_precision_opt
    | KW_CURRENT_TIMESTAMP time_precision_opt
    ;

time_precision_opt
    : '(' short_integer ')'
    | %empty
    ;

array_element
    : column_name '[' value_list ']'
    ;

value_list_opt
    : value_list
    | %empty
    ;

value_list
    : value                     { $$ = NewList(parser, $1); }
    | value_list ',' value      { $1->Add($3); $$ = $1; }
    ;

u_numeric_constant
    : NUMBER
    | FLOAT_NUMBER
    ;

u_constant
    : u_numeric_constant        { LABEL("u_constant.u_numeric_constant"); }
    | sql_string                { LABEL("u_constant.sql_string"); }
    | KW_DATE STRING            { LABEL("u_constant.KW_DATE"); }
    | KW_TIME STRING            { LABEL("u_constant.KW_TIME"); }
    | KW_TIMESTAMP STRING       { LABEL("u_constant.KW_TIMESTAMP"); }
    ;

parameter
    : '?'
    ;

variable
    : KW_VARIABLE               { LABEL("variable.KW_VARIABLE"); $$ = NODES.Add<TVariable>($1); }
    ;

current_user
    : KW_USER
    | KW_CURRENT_USER
    ;

current_role
    : KW_CURRENT_ROLE
    ;

internal_info
    : KW_CURRENT_CONNECTION
    | KW_CURRENT_TRANSACTION
    | KW_GDSCODE
    | KW_SQLCODE
    | KW_ROW_COUNT
    ;

sql_string
    : STRING
    | INTRODUCER STRING
    ;

blob_subtype_value
    : short_integer
    | '-' negative_short_integer
    ;

short_integer
    : NUMBER
    ;

negative_short_integer
    : NUMBER
    ;

char_length
    : short_integer
    ;

segment_length
    : NUMBER
    ;

signed_integer
    : integer_value
    | '-' integer_value
    ;

integer_value
    : NUMBER
    ;

function
    : aggregate_function
    | non_aggregate_function
    ;

non_aggregate_function
    : numeric_value_function
    | string_value_function
    | system_function
    ;

aggregate_function
    : KW_COUNT '(' '*' ')'
    | KW_COUNT '(' all_opt value ')'
    | KW_COUNT '(' KW_DISTINCT value ')'
    | KW_SUM '(' all_opt value ')'
    | KW_SUM '(' KW_DISTINCT value ')'
    | KW_AVG '(' all_opt value ')'
    | KW_AVG '(' KW_DISTINCT value ')'
    | KW_MIN '(' all_opt value ')'
    | KW_MIN '(' KW_DISTINCT value ')'
    | KW_MAX '(' all_opt value ')'
    | KW_MAX '(' KW_DISTINCT value ')'
    | KW_LIST '(' all_opt value list_delimiter_opt ')'
    | KW_LIST '(' KW_DISTINCT value list_delimiter_opt ')'
    ;

list_delimiter_opt
    : ',' list_delimiter
    | %empty
    ;

list_delimiter
    : sql_string
    | parameter
    | variable
    ;

numeric_value_function
    : extract_expression
    | length_expression
    ;

extract_expression
    : KW_EXTRACT '(' timestamp_part KW_FROM value ')'
    ;

length_expression
    : bit_length_expression
    | char_length_expression
    | octet_length_expression
    ;

bit_length_expression
    : KW_BIT_LENGTH '(' value ')'
    ;

char_length_expression
    : KW_CHAR_LENGTH '(' value ')'
    | KW_CHARACTER_LENGTH '(' value ')'
    ;

octet_length_expression
    : KW_OCTET_LENGTH '(' value ')'
    ;

system_function
    : system_function_name '(' value_list_opt ')'
    | system_function_special_syntax
    ;

system_function_name
    : KW_ABS | KW_ACOS | KW_ASCII_CHAR | KW_ASCII_VAL | KW_ASIN | KW_ATAN | KW_ATAN2 | KW_BIN_AND | KW_BIN_OR
    | KW_BIN_SHL | KW_BIN_SHR | KW_BIN_XOR | KW_CEIL | KW_COS | KW_COSH | KW_COT | KW_EXP | KW_FLOOR | KW_GEN_UUID
    | KW_HASH | KW_LEFT | KW_LN | KW_LOG | KW_LOG10 | KW_LPAD | KW_MAXVALUE | KW_MINVALUE | KW_MOD | KW_PI
    | KW_POWER | KW_RAND | KW_REPLACE | KW_REVERSE | KW_RIGHT | KW_ROUND | KW_RPAD | KW_SIGN | KW_SIN | KW_SINH
    | KW_SQRT | KW_TAN | KW_TANH | KW_TRUNC
    ;

system_function_special_syntax
    : KW_DATEADD '(' value timestamp_part KW_TO value ')'
    | KW_DATEADD '(' timestamp_part ',' value ',' value ')'
    | KW_DATEDIFF '(' timestamp_part KW_FROM value KW_TO value ')'
    | KW_DATEDIFF '(' timestamp_part ',' value ',' value ')'
    | KW_OVERLAY '(' value KW_PLACING value KW_FROM value KW_FOR value ')'
    | KW_OVERLAY '(' value KW_PLACING value KW_FROM value ')'
    | KW_POSITION '(' value KW_IN value ')'
    ;

string_value_function
    : substring_function
    | trim_function
    | KW_UPPER '(' value ')'
    | KW_LOWER '(' value ')'
    ;

substring_function
    : KW_SUBSTRING '(' value KW_FROM value substring_for_opt ')'
    ;

substring_for_opt
    : KW_FOR value
    | %empty
    ;

trim_function
    : KW_TRIM '(' trim_specification value KW_FROM value ')'
    | KW_TRIM '(' value KW_FROM value ')'
    | KW_TRIM '(' trim_specification KW_FROM value ')'
    | KW_TRIM '(' value ')'
    ;

trim_specification
    : KW_BOTH
    | KW_TRAILING
    | KW_LEADING
    ;

udf
    : function_name '(' value_list ')'
    | function_name '(' ')'
    ;

cast_specification
    : KW_CAST '(' value KW_AS cast_data_type ')'
    ;

cast_data_type
    : data_type
    | KW_TYPE KW_OF domain_name
    | domain_name
    ;

data_type
    : non_array_type
    | array_type
    ;

non_array_type
    : simple_type
    | blob_type
    ;

array_type
    : non_charset_simple_type '[' array_spec ']'
    | character_type '[' array_spec ']' charset_clause_opt
    ;

array_spec
    : array_range
    | array_spec ',' array_range
    ;

array_range
    : signed_integer
    | signed_integer ':' signed_integer
    ;

simple_type
    : non_charset_simple_type
    | character_type charset_clause_opt
    ;

non_charset_simple_type
    : national_character_type
    | exact_numeric_type
    | float_type
    | KW_BIGINT
    | integer_keyword
    | KW_SMALLINT
    | KW_DATE
    | KW_TIME
    | KW_TIMESTAMP
    ;

integer_keyword
    : KW_INTEGER
    | KW_INT
    ;

charset_clause_opt
    : KW_CHARACTER KW_SET charset_name
    | %empty
    ;

national_character_type
    : national_character_keyword '(' char_length ')'
    | national_character_keyword
    | national_character_keyword KW_VARYING '(' char_length ')'
    ;

character_type
    : character_keyword '(' char_length ')'
    | character_keyword
    | varying_keyword '(' char_length ')'
    ;

varying_keyword
    : KW_VARCHAR
    | KW_CHARACTER KW_VARYING
    | KW_CHAR KW_VARYING
    ;

character_keyword
    : KW_CHARACTER
    | KW_CHAR
    ;

national_character_keyword
    : KW_NCHAR
    | KW_NATIONAL KW_CHARACTER
    | KW_NATIONAL KW_CHAR
    ;

blob_type
    : KW_BLOB blob_subtype_opt segment_clause_opt charset_clause_opt
    | KW_BLOB '(' segment_length ')'
    | KW_BLOB '(' segment_length ',' blob_subtype_value ')'
    | KW_BLOB '(' ',' blob_subtype_value ')'
    ;

segment_clause_opt
    : KW_SEGMENT KW_SIZE segment_length
    | %empty
    ;

blob_subtype_opt
    : KW_SUB_TYPE blob_subtype_value
    | KW_SUB_TYPE blob_subtype_name
    | %empty
    ;

exact_numeric_type
    : KW_NUMERIC precision_opt
    | decimal_keyword precision_opt
    ;

precision_opt
    : %empty
    | '(' signed_integer ')'
    | '(' signed_integer ',' signed_integer ')'
    ;

decimal_keyword
    : KW_DECIMAL
    | KW_DEC
    ;

float_type
    : KW_FLOAT float_precision_opt
    | KW_LONG KW_FLOAT float_precision_opt
    | KW_REAL
    | KW_DOUBLE KW_PRECISION
    ;

float_precision_opt
    : '(' short_integer ')'
    | %empty
    ;

case_expression
    : case_abbreviation
    | case_specification
    ;

case_abbreviation
    : KW_NULLIF '(' value ',' value ')'
    | KW_IIF '(' search_condition ',' value ',' value ')'
    | KW_COALESCE '(' value ',' value_list ')'
    | KW_DECODE '(' value ',' decode_pairs ')'
    | KW_DECODE '(' value ',' decode_pairs ',' value ')'
    ;

case_specification
    : simple_case
    | searched_case
    ;

simple_case
    : KW_CASE case_operand simple_when_clauses KW_END
    | KW_CASE case_operand simple_when_clauses KW_ELSE case_result KW_END
    ;

simple_when_clauses
    : KW_WHEN when_operand KW_THEN case_result
    | simple_when_clauses KW_WHEN when_operand KW_THEN case_result
    ;

searched_case
    : KW_CASE searched_when_clauses KW_END
    | KW_CASE searched_when_clauses KW_ELSE case_result KW_END
    ;

searched_when_clauses
    : KW_WHEN search_condition KW_THEN case_result
    | searched_when_clauses KW_WHEN search_condition KW_THEN case_result
    ;

when_operand
    : value
    ;

case_operand
    : value
    ;

case_result
    : value
    ;

decode_pairs
    : value ',' value
    | decode_pairs ',' value ',' value
    ;

next_value_expression
    : KW_NEXT KW_VALUE KW_FOR generator_name
    | KW_GEN_ID '(' generator_name ',' value ')'
    ;

search_condition
    : predicate                             { LABEL("search_condition.predicate"); }
    | search_condition KW_OR search_condition   { LABEL("search_condition.KW_OR"); }
    | search_condition KW_AND search_condition  { LABEL("search_condition.KW_AND"); }
    | KW_NOT search_condition               { LABEL("search_condition.KW_NOT"); }
    ;

predicate
    : comparison_predicate          { LABEL("predicate.comparison_predicate"); }
    | distinct_predicate            { LABEL("predicate.comparison_predicate"); }
    | between_predicate             { LABEL("predicate.between_predicate"); }
    | like_predicate                { LABEL("predicate.like_predicate"); }
    | in_predicate                  { LABEL("predicate.in_predicate"); }
    | null_predicate                { LABEL("predicate.null_predicate"); }
    | quantified_predicate          { LABEL("predicate.quantified_predicate"); }
    | exists_predicate              { LABEL("predicate.exists_predicate"); }
    | containing_predicate          { LABEL("predicate.containing_predicate"); }
    | starting_predicate            { LABEL("predicate.starting_predicate"); }
    | singular_predicate            { LABEL("predicate.singular_predicate"); }
    | trigger_action_predicate      { LABEL("predicate.trigger_action_predicate"); }
    | '(' search_condition ')'      { LABEL("predicate.(search_condition)"); }
    ;

comparison_predicate
    : value KW_EQL value            { LABEL("comparison_predicate.KW_EQL"); }
    | value KW_LSS value            { LABEL("comparison_predicate.KW_LSS"); }
    | value KW_GTR value            { LABEL("comparison_predicate.KW_GTR"); }
    | value KW_GEQ value            { LABEL("comparison_predicate.KW_GEQ"); }
    | value KW_LEQ value            { LABEL("comparison_predicate.KW_LEQ"); }
    | value KW_NOT_GTR value        { LABEL("comparison_predicate.KW_NOT_GTR"); }
    | value KW_NOT_LSS value        { LABEL("comparison_predicate.KW_NOT_LSS"); }
    | value KW_NEQ value            { LABEL("comparison_predicate.KW_NEQ"); }
    ;

quantified_predicate
    : value KW_EQL KW_ALL '(' column_select ')'
    | value KW_LSS KW_ALL '(' column_select ')'
    | value KW_GTR KW_ALL '(' column_select ')'
    | value KW_GEQ KW_ALL '(' column_select ')'
    | value KW_LEQ KW_ALL '(' column_select ')'
    | value KW_NOT_GTR KW_ALL '(' column_select ')'
    | value KW_NOT_LSS KW_ALL '(' column_select ')'
    | value KW_NEQ KW_ALL '(' column_select ')'
    ;

distinct_predicate
    : value KW_IS KW_DISTINCT KW_FROM value
    | value KW_IS KW_NOT KW_DISTINCT KW_FROM value
    ;

between_predicate
    : value KW_BETWEEN value KW_AND value
    | value KW_NOT KW_BETWEEN value KW_AND value
    ;

like_predicate
    : value KW_LIKE value
    | value KW_NOT KW_LIKE value
    | value KW_LIKE value KW_ESCAPE value
    | value KW_NOT KW_LIKE value KW_ESCAPE value
    ;

in_predicate
    : value KW_IN in_predicate_value
    | value KW_NOT KW_IN in_predicate_value
    ;

containing_predicate
    : value KW_CONTAINING value
    | value KW_NOT KW_CONTAINING value
    ;

starting_predicate
    : value KW_STARTING value
    | value KW_NOT KW_STARTING value
    | value KW_STARTING KW_WITH value
    | value KW_NOT KW_STARTING KW_WITH value
    ;

exists_predicate
    : KW_EXISTS '(' select_expr ')'
    ;

singular_predicate
    : KW_SINGULAR '(' select_expr ')'
    ;

null_predicate
    : value KW_IS KW_NULL
    | value KW_IS KW_NOT KW_NULL
    ;

trigger_action_predicate
    : KW_INSERTING
    | KW_UPDATING
    | KW_DELETING
    ;

in_predicate_value
    : table_subquery
    | '(' value_list ')'
    ;

table_subquery
    : '(' column_select ')'
    ;

timestamp_part
    : KW_YEAR | KW_MONTH | KW_DAY | KW_HOUR | KW_MINUTE | KW_SECOND | KW_MILLISECOND | KW_WEEK | KW_WEEKDAY
    | KW_YEARDAY
    ;

all_opt
    : KW_ALL
    | %empty
    ;

union_distinct_opt
    : KW_DISTINCT
    | %empty
    ;

null_value
    : KW_NULL
    ;

function_name
    : SYMBOL
    ;

blob_subtype_name
    : symbol
    ;

charset_name
    : symbol
    ;

collation_name
    : symbol
    ;

column_symbol
    : symbol                    { $$ = $1; }
    ;

generator_name
    : symbol
    ;

index_name
    : symbol
    ;

column_alias
    : symbol                    { $$ = $1; }
    ;

table_or_procedure_name
    : symbol                    { $$ = $1; }
    ;

symbol_table_alias_name
    : symbol                    { $$ = $1; }
    ;

plan_alias
    : symbol
    ;

symbol
    : SYMBOL                    { $$ = $1; }
    ;

%%

static int zvosellex(ZVOSELSTYPE *value, TSelectParser *parser)
{
    parser->SetTokenValue(nullptr);
    const int token = parser->Lexer() ? parser->Lexer()->Execute() : 0;
    value->word = parser->TokenValue();
    return token < 0 ? 0 : token;
}

static void zvoselerror(TSelectParser *, const char *message)
{
    // Bison says "memory exhausted" when its fixed stack is full.
    if (std::strcmp(message, "memory exhausted") == 0)
        throw EZvoError("yyparse stack overflow");
    throw EZvoError(message);
}

int ZvoSelectParse(TSelectParser *parser)
{
    return zvoselparse(parser);
}

// The scanner's codes and Bison's must be the same numbers.
constexpr bool SameCode(int bison, int scanner)
{
    return bison == scanner;
}
static_assert(SameCode(TOK_KW_CONCATENATE, stConcatenate) && SameCode(TOK_KW_EQL, stEql) &&
              SameCode(TOK_KW_NOT_LSS, stNotLss));
static_assert(SameCode(TOK_SYMBOL, stSymbol) && SameCode(TOK_NUMBER, stNumber) && SameCode(TOK_FLOAT_NUMBER, stFloatNumber));
static_assert(SameCode(TOK_INTRODUCER, stIntroducer) && SameCode(TOK_STRING, stString) &&
              SameCode(TOK_KW_VARIABLE, stVariable));
static_assert(SameCode(TOK_KW_ABS, stKeywordBase) && SameCode(TOK_KW_YEARDAY, stKeywordBase + 184));
